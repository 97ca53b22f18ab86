// The desktop program's body, started by main on POSIX and by wmain on Windows (WindowsMain.cpp), which
// hands it the arguments in UTF-8.
#pragma once

namespace delvaro {

int desktopMain(int argc, char** argv);

} // namespace delvaro
