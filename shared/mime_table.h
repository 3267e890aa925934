#pragma once

#include <QByteArray>
#include <QString>

// The content type an attachment is sent with, from its extension (lower-cased).
// The suite's own entries come first (the OA server knows Word and Excel files by
// them), then the types the system knows; an unknown or missing extension gives
// "application/octet-stream".
QByteArray mimeTypeFor(const QString &path);
