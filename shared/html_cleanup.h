#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The clean-up that turns the HTML an office program saves into a plain
// fragment for a mail or bulletin body. Texts are GBK bytes; searches are exact
// byte comparisons (the text is lower-cased before it gets here). Every routine
// changes the text in one pass over it, in place, so documents of many
// megabytes take time in proportion to their size.

// Replaces every occurrence of find, left to right; what a replacement
// produces is not searched again. An empty find changes nothing.
void replaceAll(QByteArray &text, QByteArrayView find, QByteArrayView replacement);

// Removes every range from start through end. The byte right after start is
// skipped before end is looked for (so "<span>" runs to the next ">" after its
// own). The result is trimmed of bytes up to the blank at both ends.
// A start that is never closed, and everything after it, stays as it is, and
// the stripping ends there: no later range can be closed either, and nothing of
// the document is thrown away on a guess.
void stripRanges(QByteArray &text, QByteArrayView start, QByteArrayView end);

// The second span pass: each "<span" goes together with everything up to and
// including the first ">" after it; nothing is skipped and nothing trimmed. A
// "<span" without a ">" after it stays, with the rest of the text.
void removeSpanTags(QByteArray &text);

// Inserts " id=dat " right after the first "<table " only.
void markFirstTable(QByteArray &text);

// The 19 clean-up steps in their fixed order, on lower-cased text.
QByteArray cleanUpHtml(QByteArray text);
