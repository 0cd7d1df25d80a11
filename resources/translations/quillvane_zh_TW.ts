<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>重試(&amp;T)</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ 繼續對話  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>顯示上一個回答</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>顯示下一個回答</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>再問一次以取得另一個回答；目前的回答會保留</translation>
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
        <translation>將回答複製到剪貼簿</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>顯示或隱藏模型在回答前的思考內容</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>思考中…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>思考過程</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>插入到所選內容之後(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>取代所選內容(&amp;R)</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>將回答放在所問文字之後的新一行</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>用回答取代所問的文字</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>正在貼上回答…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>純文字</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>變更</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>以純文字顯示回答</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>以格式化形式顯示回答</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>顯示回答對所選文字做了哪些變更：刪除的詞加刪除線，新增的詞加底線</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>added</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>加刪除線的文字在所選內容中，但不在回答中；加底線的文字是回答中新增的。¶ 表示刪除或新增的換行。</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>正在比較…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>回覆結束時模型仍在思考：沒有得到回答。</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>沒有回答，只有思考過程。%1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>沒有回答。😔 請重試或換一個提示詞</translation>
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
        <translation>處理中…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>此按鍵的提示詞</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>無提示詞</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>用回答取代所選內容</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>在所選內容之後插入回答</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>將回答複製到剪貼簿</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>在視窗中回答所選內容</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>載入中...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>正在建構神經通路...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>大腦加速啟動中...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>正在同步突觸...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>正在熱身腦細胞...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>正在啟動灰質...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>正在點燃認知引擎...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>正在發射知識火箭...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>正在準備思維遊樂場...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>正在初始化 AI 演算法...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>正在準備神經網路...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>正在啟動機器學習模型...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>正在同步 AI 矩陣...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>正在為人工智慧引擎充能...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>正在啟動 AI 核心系統...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>正在校準深度學習演算法...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>正在啟用認知運算系統...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>服務回報了錯誤，但沒有說明出了什麼問題。</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>回答超過了 16 MiB，其餘部分未讀取。</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>回答被截斷：連線在完成前已結束。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>回答因服務的長度限制被截斷。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>回答因服務的內容過濾被截斷。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>回答可能不完整：服務以原因「%1」結束了回答。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>回答可能不完整：服務結束時沒有表明回答已完成。</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>服務位址必須以 https:// 或 http:// 開頭，例如 %1。</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>API 金鑰不會透過未加密的 http 傳送到 %1。請使用 https://，或不填金鑰。</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>API 金鑰無效，請在 %1 上核對。</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答超過了 4 MiB，其餘部分未讀取。</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 有回應，但傳回的不是模型清單。這是相容 OpenAI 的 API 位址嗎（通常以 /v1 結尾）？</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>系統鑰匙圈傳回的內容與存入的不同</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>系統鑰匙圈沒有及時回應</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>尚未設定提示詞，請在 Stream Deck 設定中新增。</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>系統鑰匙圈尚未提供 Quillvane 的 API 權杖或 API 金鑰，因此沒有傳送任何內容。請解鎖鑰匙圈，然後再按一次按鍵。</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>應用程式沒有接受回答：未貼上任何內容。請改為複製。</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>此系統無法傳送按鍵：未貼上任何內容。請改為複製回答。</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>文字所在的視窗沒有切換到前景：未貼上任何內容。</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>所選文字在複製後已變更：未貼上任何內容。</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>文字所在的視窗已關閉：未貼上任何內容。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>系統鑰匙圈仍處於鎖定狀態</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>此工作階段中沒有系統鑰匙圈回應</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>此工作階段中沒有系統鑰匙圈（Secret Service）回應</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>系統鑰匙圈發生錯誤（%1）</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>此版本的 Quillvane 沒有系統鑰匙圈</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>AI 可能發生故障，請重試或聯絡我們。</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答超過了 4 MiB，其餘部分未讀取。</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>回答的一部分不是 UTF-8 文字，這些位元組顯示為 %1。</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>API 權杖無效，請在 %1 上核對。</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>再按一次 Esc 將捨棄已輸入的內容。</translation>
    </message>
    <message>
        <source>AI Quillvane</source>
        <translation>AI Quillvane</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示詞</translation>
    </message>
    <message>
        <source>Loading..</source>
        <translation>載入中..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>傳送提示詞</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>未選取任何文字。請在提示詞下方輸入或貼上文字，然後按「傳送提示詞」。</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>Quillvane 無法在此系統上複製所選內容。下方是剪貼簿中的文字：請檢查後按「傳送提示詞」。</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>回答已複製到剪貼簿！</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>未選取任何文字。請在游標處輸入或貼上文字，然後按「傳送提示詞」。</translation>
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
        <translation>服務重新導向到了另一個位址；請求未在該位址重送。</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>服務停止了回應，因此請求已結束。請重試。</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>傳輸 %1 時發生錯誤 - 伺服器回覆：%2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>服務回應時間過長，因此請求已結束。請重試。</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>未提供系統鑰匙圈</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>外掛程式結束前系統鑰匙圈沒有回應</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>詳細資訊</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>顯示或隱藏完整訊息</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>「詳細資訊」可顯示完整訊息</translation>
    </message>
</context>
</TS>
