#pragma once
// Text lines saved as the Windows ANSI code page (Windows-1252): every line ends with CR LF, no
// byte-order mark. The encoding, the rules of which names a save may write, the commit of files
// saved together and the system's error texts each have a header of their own; this one brings
// them together for the code that writes files.
#include "rtl/SaveRecord.h"
#include "rtl/SaveRules.h"
#include "rtl/SaveTogether.h"
#include "rtl/SystemErrors.h"
#include "rtl/Windows1252.h"
