#pragma once
// Login values never reach a program's output, whichever code writes the message: ours, Qt
// or a library that prints the address it was given. A login address carries the password
// digest, which the server takes as a login, and a credential reply the password itself.
#include <QString>

namespace LogRedaction {

// The message with the values of password=, psw= and G_PSW: replaced by "***".
QString redact(const QString &message);
// Passes every Qt message through redact() on its way to the handler before.
void install();

} // namespace LogRedaction
