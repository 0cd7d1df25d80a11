<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>다시 시도(&amp;T)</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ 대화 계속하기  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>이전 답변 보기</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>다음 답변 보기</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>다시 물어 다른 답변을 받습니다. 이 답변은 그대로 남습니다</translation>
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
        <translation>답변을 클립보드에 복사</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>모델이 답변 전에 생각한 내용을 표시하거나 숨깁니다</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>생각 중…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>생각</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>선택 영역 뒤에 삽입(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>선택 영역 바꾸기(&amp;R)</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>질문한 텍스트 뒤에 새 줄로 답변을 넣습니다</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>질문한 텍스트를 답변으로 바꿉니다</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>답변을 붙여 넣는 중…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>텍스트</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>서식 적용</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>변경 사항</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>답변을 일반 텍스트로 표시</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>답변을 서식을 적용해 표시</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>답변이 선택한 텍스트에서 무엇을 바꾸는지 표시합니다. 삭제된 단어에는 취소선, 추가된 단어에는 밑줄이 그어집니다</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>삭제됨</translation>
    </message>
    <message>
        <source>added</source>
        <translation>추가됨</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>취소선 텍스트는 선택 영역에는 있지만 답변에는 없는 부분이고, 밑줄 텍스트는 답변에 새로 들어간 부분입니다. ¶는 삭제되거나 추가된 줄바꿈을 나타냅니다.</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>비교하는 중…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>응답이 끝났을 때 모델이 아직 생각 중이었습니다. 답변이 오지 않았습니다.</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>답변 없이 생각만 왔습니다. %1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>답변이 없습니다. 😔 다시 시도하거나 다른 프롬프트를 사용해 주세요</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>답변의 서식을 지정하는 중…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>처리 중…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>이 키의 프롬프트</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>프롬프트 없음</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>선택 영역을 답변으로 바꾸기</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>선택 영역 뒤에 답변 삽입</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>답변을 클립보드에 복사</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>선택 영역에 대한 답변을 창에 표시</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>불러오는 중...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>신경 경로를 만드는 중...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>두뇌 부스트 시작...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>시냅스 동기화 중...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>뇌세포 워밍업 중...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>회백질 활성화 중...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>인지 엔진 점화 중...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>지식 로켓 발사 중...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>생각 놀이터 준비 중...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>AI 알고리즘 초기화 중...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>신경망 준비 중...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>머신러닝 모델 활성화 중...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>AI 행렬 동기화 중...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>인공지능 엔진 충전 중...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>AI 핵심 시스템 부팅 중...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>딥러닝 알고리즘 보정 중...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>인지 컴퓨팅 시스템 가동 중...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>서비스가 오류를 보고했지만 무엇이 잘못됐는지는 알려 주지 않았습니다.</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>답변이 16MiB를 넘어 나머지는 읽지 않았습니다.</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>답변이 중간에 끊겼습니다. 완료되기 전에 연결이 끝났습니다.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>서비스의 길이 제한으로 답변이 잘렸습니다.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>서비스의 콘텐츠 필터로 답변이 잘렸습니다.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>답변이 불완전할 수 있습니다. 서비스가 &quot;%1&quot; 사유로 답변을 끝냈습니다.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>답변이 불완전할 수 있습니다. 서비스가 완료 여부를 알리지 않고 끝냈습니다.</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>서비스 주소는 https:// 또는 http://로 시작해야 합니다(예: %1).</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>API 키는 암호화되지 않은 http로 %1에 보내지 않습니다. https://를 사용하거나 키를 비워 두세요.</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>API 키가 올바르지 않습니다. %1에서 확인해 주세요.</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>답변이 4MiB를 넘어 나머지는 읽지 않았습니다.</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1에서 응답했지만 모델 목록이 아닙니다. OpenAI 호환 API 주소(보통 /v1로 끝남)가 맞나요?</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>시스템 키체인이 받은 것과 다른 것을 돌려주었습니다</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>시스템 키체인이 제때 응답하지 않았습니다</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>설정된 프롬프트가 없습니다. Stream Deck 설정에서 추가해 주세요.</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>시스템 키체인이 아직 Quillvane에 API 토큰이나 API 키를 주지 않아 아무것도 보내지 않았습니다. 키체인 잠금을 해제한 다음 키를 다시 누르세요.</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>앱이 답변을 받지 않아 아무것도 붙여 넣지 않았습니다. 대신 복사하세요.</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>이 시스템에서는 키를 보낼 수 없어 아무것도 붙여 넣지 않았습니다. 대신 답변을 복사하세요.</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>텍스트를 가져온 창이 앞으로 나오지 않아 아무것도 붙여 넣지 않았습니다.</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>선택한 텍스트가 복사된 후 바뀌어 아무것도 붙여 넣지 않았습니다.</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>텍스트를 가져온 창이 닫혀 아무것도 붙여 넣지 않았습니다.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>시스템 키체인이 잠긴 상태로 남아 있었습니다</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>이 세션에서 응답하는 시스템 키체인이 없습니다</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>이 세션에서 응답하는 시스템 키체인(Secret Service)이 없습니다</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>시스템 키체인에서 오류가 발생했습니다(%1)</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>이 Quillvane 빌드에는 시스템 키체인이 없습니다</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>AI 오류일 수 있습니다. 다시 시도하거나 문의해 주세요.</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>답변이 4MiB를 넘어 나머지는 읽지 않았습니다.</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>답변 일부가 UTF-8 텍스트가 아니어서 해당 바이트는 %1(으)로 표시됩니다.</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>API 토큰이 올바르지 않습니다. %1에서 확인해 주세요.</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>입력한 내용을 버리려면 Esc를 한 번 더 누르세요.</translation>
    </message>
    <message>
        <source>AI Quillvane</source>
        <translation>AI Quillvane</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>프롬프트</translation>
    </message>
    <message>
        <source>Loading..</source>
        <translation>불러오는 중..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>프롬프트 보내기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>선택된 텍스트가 없습니다. 프롬프트 아래에 입력하거나 붙여 넣은 다음 [프롬프트 보내기]를 누르세요.</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>이 시스템에서는 Quillvane이 선택 영역을 복사할 수 없습니다. 아래는 클립보드의 텍스트입니다. 확인한 다음 [프롬프트 보내기]를 누르세요.</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>답변을 클립보드에 복사했습니다!</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>선택된 텍스트가 없습니다. 커서 위치에 입력하거나 붙여 넣은 다음 [프롬프트 보내기]를 누르세요.</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>중지되었습니다.</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>답변</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>서비스가 다른 주소로 리디렉션했습니다. 요청은 그곳으로 다시 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>서비스가 응답을 멈춰 요청을 종료했습니다. 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>%1 전송 중 오류 - 서버 응답: %2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>서비스의 응답이 너무 오래 걸려 요청을 종료했습니다. 다시 시도해 주세요.</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>시스템 키체인이 주어지지 않았습니다</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>플러그인이 끝나기 전에 시스템 키체인이 응답하지 않았습니다</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>자세히</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>전체 메시지 표시 또는 숨기기</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>[자세히]를 누르면 전체 메시지가 표시됩니다.</translation>
    </message>
</context>
</TS>
