/*
 * Defines the link tool's three logging categories; their names let logging rules filter each one
 * separately.
 */
#include "quillet_log.h"

Q_LOGGING_CATEGORY(lcQuillet, "quillet")
Q_LOGGING_CATEGORY(lcQuilletSend, "quillet.send")
Q_LOGGING_CATEGORY(lcQuilletMenu, "quillet.menu")
