<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>重试(&amp;T)</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ 继续对话  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>显示上一个回答</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>显示下一个回答</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>再问一次以获得另一个回答；当前回答会保留</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
</context>
<context>
    <name>AnswerPane</name>
    <message>
        <source>Copy response to clipboard</source>
        <translation>将回答复制到剪贴板</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>显示或隐藏模型在回答前的思考内容</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>思考中…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>思考过程</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>插入到所选内容之后(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>替换所选内容(&amp;R)</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>将回答放在所问文本之后的新一行</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>用回答替换所问的文本</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>正在粘贴回答…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>纯文本</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>以纯文本显示回答</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>以格式化形式显示回答</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>显示回答对所选文本做了哪些更改：删除的词带删除线，添加的词带下划线</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>added</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>带删除线的文本在所选内容中，但不在回答中；带下划线的文本是回答中新增的。¶ 表示删除或添加的换行。</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>正在比较…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>回复结束时模型仍在思考：没有得到回答。</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>没有回答，只有思考过程。%1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>没有回答。😔 请重试或换一个提示词</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>正在排版回答…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>处理中…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>此按键的提示词</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>无提示词</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>用回答替换所选内容</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>在所选内容之后插入回答</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>将回答复制到剪贴板</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>在窗口中回答所选内容</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>正在构建神经通路...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>大脑加速启动中...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>正在同步突触...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>正在热身脑细胞...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>正在激活灰质...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>正在点燃认知引擎...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>正在发射知识火箭...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>正在准备思维游乐场...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>正在初始化 AI 算法...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>正在准备神经网络...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>正在激活机器学习模型...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>正在同步 AI 矩阵...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>正在为人工智能引擎充能...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>正在启动 AI 核心系统...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>正在校准深度学习算法...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>正在启用认知计算系统...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>服务报告了错误，但没有说明出了什么问题。</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>回答超过了 16 MiB，其余部分未读取。</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>回答被截断：连接在完成前已结束。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>回答因服务的长度限制被截断。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>回答因服务的内容过滤被截断。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>回答可能不完整：服务以原因“%1”结束了回答。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>回答可能不完整：服务结束时没有表明回答已完成。</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>服务地址必须以 https:// 或 http:// 开头，例如 %1。</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>API 密钥不会通过未加密的 http 发送到 %1。请使用 https://，或不填密钥。</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>API 密钥无效，请在 %1 上核对。</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答超过了 4 MiB，其余部分未读取。</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 有响应，但返回的不是模型列表。这是兼容 OpenAI 的 API 地址吗（通常以 /v1 结尾）？</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>系统钥匙串返回的内容与存入的不同</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>系统钥匙串没有及时响应</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>尚未设置提示词，请在 Stream Deck 设置中添加。</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>系统钥匙串尚未向 Quillvane 提供 API 令牌或 API 密钥，因此没有发送任何内容。请解锁钥匙串，然后再按一次按键。</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>应用没有接受回答：未粘贴任何内容。请改为复制。</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>此系统无法发送按键：未粘贴任何内容。请改为复制回答。</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>文本所在的窗口没有切换到前台：未粘贴任何内容。</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>所选文本在复制后已更改：未粘贴任何内容。</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>文本所在的窗口已关闭：未粘贴任何内容。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>系统钥匙串仍处于锁定状态</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>此会话中没有系统钥匙串应答</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>此会话中没有系统钥匙串（Secret Service）应答</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>系统钥匙串出错（%1）</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>此版本的 Quillvane 没有系统钥匙串</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>AI 可能出现故障，请重试或联系我们。</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答超过了 4 MiB，其余部分未读取。</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>回答的一部分不是 UTF-8 文本，这些字节显示为 %1。</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>API 令牌无效，请在 %1 上核对。</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>再按一次 Esc 将舍弃已输入的内容。</translation>
    </message>
    <message>
        <source>AI Quillvane</source>
        <translation>AI Quillvane</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示词</translation>
    </message>
    <message>
        <source>Loading..</source>
        <translation>加载中..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>发送提示词</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>未选中任何文本。请在提示词下方输入或粘贴文本，然后按“发送提示词”。</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>Quillvane 无法在此系统上复制所选内容。下方是剪贴板中的文本：请检查后按“发送提示词”。</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>回答已复制到剪贴板！</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>未选中任何文本。请在光标处输入或粘贴文本，然后按“发送提示词”。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>回答</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>服务重定向到了另一个地址；请求未在该地址重发。</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>服务停止了响应，因此请求已结束。请重试。</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>传输 %1 时出错 - 服务器回复：%2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>服务响应时间过长，因此请求已结束。请重试。</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>未提供系统钥匙串</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>插件结束前系统钥匙串没有响应</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>显示或隐藏完整消息</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>“详细信息”可显示完整消息</translation>
    </message>
</context>
</TS>
