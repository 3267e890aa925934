// The credential hand-off on any text: the agent's classifier of copy-data
// texts and the companions' reading of its reply. What the agent composes, a
// companion reads back field for field; what a companion asks, the agent
// answers to the window it names.
#include "ansi_text.h"
#include "credential_request.h"
#include "credential_texts.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// A field as the reply can carry it: GBK text without the ";" that ends a
// field and without the "G_" that starts a key.
std::optional<QString> replyField(const QByteArray &raw)
{
    const QString text = Ansi::toUnicode(QByteArray(raw).replace(';', ' '));
    if (text.contains(QLatin1String("G_")) || Ansi::toUnicode(Ansi::fromUnicode(text)) != text)
        return std::nullopt;
    return text;
}

// Any marker in a caption would start a request of its own.
bool holdsMarker(const QByteArray &text)
{
    for (const char *marker : {CredentialMarker::Link, CredentialMarker::Direct,
                               CredentialMarker::Tabsight, CredentialMarker::Addin}) {
        if (text.contains(marker))
            return true;
    }
    return false;
}

void checkReply(const QByteArray &text)
{
    CompanionCredentials state;
    state.userNo = QStringLiteral("before");
    if (!parseCredentialReply(text, state)) {
        FUZZ_CHECK(!text.contains("G_OAURL:"));
        FUZZ_CHECK(state.userNo == QLatin1String("before"));
        return;
    }
    // A login counts only with a name that shows.
    FUZZ_CHECK(!state.authenticated
               || (state.online && !Ansi::trimmed(Ansi::fromUnicode(state.userName)).isEmpty()));
}

void checkRoundTrip(const QList<QByteArray> &input)
{
    CredentialReply reply;
    reply.online = !input[0].isEmpty() && (input[0][0] & 1);
    QString *fields[] = {&reply.serverAddress, &reply.userNo, &reply.password, &reply.userId,
                         &reply.userName, &reply.path};
    for (int i = 0; i < 6; ++i) {
        const std::optional<QString> field = replyField(input[i + 1]);
        if (!field)
            return;
        *fields[i] = *field;
    }
    CompanionCredentials state;
    FUZZ_CHECK(parseCredentialReply(composeCredentialReply(reply), state));
    FUZZ_CHECK(state.online == reply.online);
    FUZZ_CHECK(state.serverAddress == reply.serverAddress);
    FUZZ_CHECK(state.userNo == reply.userNo);
    FUZZ_CHECK(state.password == reply.password);
    FUZZ_CHECK(state.userId == reply.userId);
    FUZZ_CHECK(state.userName == reply.userName);
    FUZZ_CHECK(state.path == reply.path);
}

void checkPlan(const QByteArray &text)
{
    const CopyDataPlan plan = planCopyData(text);
    switch (plan.kind) {
    case CopyDataPlan::Kind::SpeedSample:
        FUZZ_CHECK(std::isfinite(plan.sample) && plan.sample >= 0.0 && plan.sample <= 24.0 * 3600.0);
        break;
    case CopyDataPlan::Kind::Reply:
        FUZZ_CHECK(!plan.targetClass.isEmpty());
        FUZZ_CHECK(plan.functionSlot >= 0 && plan.functionSlot <= 25);
        break;
    case CopyDataPlan::Kind::Rejected:
        FUZZ_CHECK(!plan.error.isEmpty());
        break;
    }
}

void checkRequests(const QByteArray &captionBytes, int slot)
{
    const QString caption = Ansi::toUnicode(captionBytes);
    if (holdsMarker(Ansi::fromUnicode(caption)))
        return;
    const QByteArray tabsight = tabsightCredentialRequest(slot, caption);
    const CopyDataPlan plan = planCopyData(tabsight);
    FUZZ_CHECK(plan.kind == CopyDataPlan::Kind::Reply);
    FUZZ_CHECK(plan.functionSlot == slot);
    FUZZ_CHECK(plan.targetCaption == Ansi::toUnicode(Ansi::fromUnicode(caption)));

    const CopyDataPlan link = planCopyData(credentialRequest(CredentialMarker::Link, caption));
    FUZZ_CHECK(link.kind == CopyDataPlan::Kind::Reply);
    FUZZ_CHECK(link.targetClass == QLatin1String("Tfrm_QuilletMain"));
    FUZZ_CHECK(link.targetCaption == Ansi::toUnicode(Ansi::fromUnicode(caption)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size);
    checkReply(text);
    checkPlan(text);
    readSpeedSample(text);
    const QList<QByteArray> input = Fuzz::parts(text, 7);
    checkRoundTrip(input);
    checkRequests(input[1], 1 + (size ? data[0] : 0) % 25);
    return 0;
}
