// The demo server's own reading of requests, on any bytes: the check of a request's
// head and waited-for body before a worker takes it, the form and query fields, the text a client sends, and the mending of a request line with a
// second "?". (httplib's own parser needs a socket and is not run here.)
#include "connection.h"
#include "fuzz_support.h"
#include "request_head.h"
#include "text_codec.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);

    // Small limits, so that the fuzzer reaches them.
    const oaserver::HeadLimits limits{512, 8, 256};
    const std::string_view received(reinterpret_cast<const char *>(data), size);
    const oaserver::HeadCheck head = oaserver::checkRequestHead(received, limits);
    if (head.state == oaserver::HeadCheck::State::Ready) {
        FUZZ_CHECK(head.headBytes <= limits.maxHeadBytes);
        FUZZ_CHECK(head.bodyBytes <= limits.maxWaitedBody);
        FUZZ_CHECK(head.headBytes + head.bodyBytes <= size);
        // Bytes after the request do not change what the head check decided.
        const oaserver::HeadCheck exact =
            oaserver::checkRequestHead(received.substr(0, head.headBytes + head.bodyBytes), limits);
        FUZZ_CHECK(exact.state == head.state && exact.headBytes == head.headBytes
                   && exact.bodyBytes == head.bodyBytes);
    }

    const oaserver::FormFields fields(input);
    for (const auto &pair : fields.pairs()) {
        FUZZ_CHECK(fields.has(pair.first));
        fields.text(pair.first);
    }
    FUZZ_CHECK(fields.pairs().size() <= input.count('&') + 1);
    oaserver::decodeClientText(input);

    const std::string line = input.toStdString();
    const std::string mended = oaserver::HttpServer::encodeExtraQuestionMarks(line);
    // Only "?" changes, each into "%3F".
    const auto marks = [](const std::string &text) { return qsizetype(std::count(text.begin(), text.end(), '?')); };
    FUZZ_CHECK(qsizetype(mended.size()) - qsizetype(line.size()) == 2 * (marks(line) - marks(mended)));
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first != std::string::npos && last > first) {
        const std::string target = mended.substr(first + 1, mended.rfind(' ') - first - 1);
        FUZZ_CHECK(std::count(target.begin(), target.end(), '?') <= 1);
        oaserver::queryOf(target);
    }
    return 0;
}
