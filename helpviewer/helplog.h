// Logging category of the help viewer ("qd.help"): what it opened and which requests
// of later starts it served. Off by default; QT_LOGGING_RULES="qd.help.debug=true" shows it.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHelpViewer)
