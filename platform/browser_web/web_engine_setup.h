#pragma once

#include <QString>

// What Qt WebEngine needs from the process before the application object exists.
// Chromium's sandbox cannot run as root and needs user namespaces, which many
// containers withhold; without a GPU (Xvfb, a remote session, a container) its GPU
// process fails and pages stay blank or log errors. Each program that shows web
// pages calls prepare() first in main(); it adds only what this machine needs to
// what the environment already asks for.
namespace WebEngineSetup {

struct Needs
{
    bool disableSandbox = false;
    QString sandboxReason; // why, for the log
    bool disableGpu = false;
    QString gpuReason;
};

// Looks at the machine: the user, user namespaces, the GPU devices, the platform.
Needs detect();
// Applies detect(): QTWEBENGINE_DISABLE_SANDBOX=1, --disable-gpu added to
// QTWEBENGINE_CHROMIUM_FLAGS, and the shared GL contexts Qt WebEngine wants.
// Call before QApplication is constructed.
void prepare();

} // namespace WebEngineSetup
