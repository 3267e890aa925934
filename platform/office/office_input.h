#pragma once

#include <QString>

// Looks at a document before the office suite is started for it. The office suite
// opens nearly anything (an empty file as a new document, stray bytes as plain text),
// so what it would turn into a page of noise is refused here with a clear reason.
// Returns that reason, or an empty text when the document may go ahead.
QString checkOfficeDocument(const QString &path);
