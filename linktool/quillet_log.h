/*
 * Declares the logging categories defined in quillet_log.cpp for each file that includes this
 * header.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQuillet)
Q_DECLARE_LOGGING_CATEGORY(lcQuilletSend)
Q_DECLARE_LOGGING_CATEGORY(lcQuilletMenu)
