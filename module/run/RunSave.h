#pragma once
// The closing save of a run that a progress window follows, and the check of its file names.
#include "rtl/TextFile.h"
#include "run/IProgreso.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Refuses, before anything is written, a name that would replace the session's database (or its
// -journal, -wal and -shm files), a protected file, or one file under two names. Raises
// rtl::Exception naming the file and the cause.
void CheckRunTargets(const QStringList& fileNames);

// Writes the files together only when no error ended the run and the person did not stop it; true
// when they were written. A failed save leaves the finished window to the person (closing it then
// ends its life), runs beforeError so the caller can show what it has, and passes the error on:
// the remaining closing steps do not run. A failed save leaves every earlier file as it was.
bool SaveRunFiles(IProgreso& progress, bool endedInError, const std::vector<rtl::SaveTarget>& files,
                  const std::function<void()>& beforeError);
