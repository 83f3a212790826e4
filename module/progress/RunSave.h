#pragma once
// The closing save of a run that a progress window follows.
#include "progress/IProgreso.h"

#include <QString>
#include <QStringList>
#include <functional>

// Writes the file only when no error ended the run and the person did not stop it; true when it
// was written. A failed save leaves the finished window to the person (closing it then ends its
// life), runs beforeError so the caller can show what it has, and passes the error on: the
// remaining closing steps do not run.
bool SaveRunFile(IProgreso& progress, bool endedInError, const QStringList& lines,
                 const QString& fileName, const std::function<void()>& beforeError);
