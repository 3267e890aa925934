#include "addin_request.h"

#include "credential_requester.h"
#include "desk_window.h"
#include "outside_log.h"

CompanionCredentials RequestAddinCredentials(const QString &caption)
{
    DeskWindow window(QString::fromLatin1(AddinWindowClass), caption);
    CredentialRequester requester(&window, browserUserStatus);
    const bool authenticated = requester.RequestCredentials(CredentialMarker::Addin);
    qCInfo(lcOutside) << "login values for" << caption << "authenticated:" << authenticated;
    return requester.credentials();
}
