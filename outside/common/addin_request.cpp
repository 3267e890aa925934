/*
 * Registers a DeskWindow of the add-in class under the caption for the duration of the call. It
 * asks through a CredentialRequester with the add-in marker. It returns the requester's
 * credentials whether or not they were authenticated.
 */
#include "addin_request.h"

#include "bus_classes.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "outside_log.h"

CompanionCredentials requestAddinCredentials(const QString &caption)
{
    DeskWindow window(QString::fromLatin1(BusClass::Addin), caption);
    CredentialRequester requester(&window, browserUserStatus);
    const bool authenticated = requester.requestCredentials(CredentialMarker::Addin);
    qCInfo(lcOutside) << "login values for" << caption << "authenticated:" << authenticated;
    return requester.credentials();
}
