// The server's answers to the login check and the message count, on any bytes:
// a refusal is exactly a text that is empty or starts with "0", the name never
// exceeds its 30 bytes, and a count reads back whatever number was sent.
#include "ansi_text.h"
#include "fuzz_support.h"
#include "server_requests.h"

using namespace ServerRequests;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = Fuzz::bytes(data, size);

    const LoginAnswer login = readLoginAnswer(answer);
    FUZZ_CHECK(login.refused == (answer.isEmpty() || answer.startsWith('0')));
    FUZZ_CHECK(login.userName.size() <= 30);
    if (!login.refused) {
        FUZZ_CHECK(!login.userId.contains(';'));
        FUZZ_CHECK(answer.startsWith(login.userId));
    }
    // The text form reads as its GBK bytes do.
    const QString text = Ansi::toUnicode(answer);
    const LoginAnswer fromText = readLoginAnswer(text);
    const LoginAnswer fromBytes = readLoginAnswer(Ansi::fromUnicode(text));
    FUZZ_CHECK(fromText.refused == fromBytes.refused && fromText.userId == fromBytes.userId
               && fromText.userName == fromBytes.userName);

    const std::optional<int> count = readMessageCount(answer);
    if (count)
        FUZZ_CHECK(readMessageCount(QByteArray::number(*count)) == count);
    FUZZ_CHECK(readMessageCount(text) == readMessageCount(Ansi::fromUnicode(text)));
    if (size >= 4) {
        int sent;
        std::memcpy(&sent, data, sizeof sent);
        FUZZ_CHECK(readMessageCount(" \t" + QByteArray::number(sent) + "\r\n") == sent);
    }
    return 0;
}
