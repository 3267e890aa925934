/*
 * Judges a request from its raw bytes: whether the head has ended within maxHeadBytes, whether it
 * has too many fields, and how many body bytes to wait for. Field names are matched
 * case-insensitively, and only Content-Length, Transfer-Encoding and Expect affect the result.
 */
#include "request_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace oaserver {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Lines are cut at '\n', so the '\r' before it is stripped here, at the end only.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

HeadCheck checkRequestHead(std::string_view received, const HeadLimits &limits)
{
    HeadCheck check;
    // The blank line must end within the first maxHeadBytes. With 32 KiB allowed, a head ending at
    // byte 40000 is never found and becomes TooLarge once more than 32 KiB has arrived.
    const size_t end = received.substr(0, limits.maxHeadBytes).find("\r\n\r\n");
    const std::string_view head = end == std::string_view::npos
        ? received.substr(0, limits.maxHeadBytes + 1)
        : received.substr(0, end + 4);
    // Lines after the request line; the blank line that ends a head is not a field.
    const size_t lines = size_t(std::count(head.begin(), head.end(), '\n'));
    // GET / HTTP/1.1\r\nHost: a\r\n\r\n has 3 newlines, so 3 - 1 - 1 = 1 field; an unfinished head
    // counts only its completed field lines.
    const size_t fields = lines == 0 ? 0 : lines - 1 - (end == std::string_view::npos ? 0 : 1);
    if (fields > limits.maxFields)
        check.state = HeadCheck::State::TooLarge;
    if (end == std::string_view::npos) {
        if (received.size() > limits.maxHeadBytes)
            check.state = HeadCheck::State::TooLarge;
        return check;
    }
    if (check.state == HeadCheck::State::TooLarge)
        return check;
    check.headBytes = end + 4;

    size_t length = 0;
    bool waitForBody = true;
    // Skips the request line; the head contains a newline because it ends in \r\n\r\n.
    size_t pos = head.find('\n') + 1;
    while (pos < head.size()) {
        size_t eol = head.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = head.size();
        const std::string_view line = head.substr(pos, eol - pos);
        pos = eol + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Length")) {
            size_t n = 0;
            // A value with a sign, inner spaces or other text is left for httplib; of several
            // valid values, the last wins.
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc() && ptr == value.data() + value.size())
                length = n;
            else
                waitForBody = false;   // httplib answers that one
        } else if (sameName(name, "Transfer-Encoding") || sameName(name, "Expect")) {
            // A chunked body has no size to wait for; an Expect client waits for us.
            waitForBody = false;
        }
    }
    // A body over maxWaitedBody is not waited for: Content-Length 100000 is Ready once the head is
    // in, while 500 waits for 500 more bytes.
    if (waitForBody && length <= limits.maxWaitedBody)
        check.bodyBytes = length;
    check.state = received.size() >= check.headBytes + check.bodyBytes ? HeadCheck::State::Ready
                                                                       : HeadCheck::State::Incomplete;
    return check;
}

} // namespace oaserver
