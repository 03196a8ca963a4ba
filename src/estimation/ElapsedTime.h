#pragma once

#include <QString>

// A run's elapsed time as a person reads it: "0:07", "12:03", "1:02:03";
// whole seconds, cut down.
QString elapsedTimeText(qint64 milliseconds);
