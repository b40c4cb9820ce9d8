#pragma once
// Where things live on this system: the running program, the user's XDG folders and a
// private per-user temporary folder. Every folder returned ends with "/".
#include <QString>

// Shell special-folder codes the programs ask for (values as the shell numbers them).
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;          // the user's documents
constexpr int CSIDL_STARTUP = 0x0007;           // programs started at log-in
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_APPDATA = 0x001a;           // roaming application data
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;

namespace folders {

// Full path of the running executable (empty when it cannot be told).
QString executablePath();

// The XDG base folders, from the environment with the standard defaults under $HOME.
QString homeDir();
QString dataHome();     // $XDG_DATA_HOME or ~/.local/share/
QString configHome();   // $XDG_CONFIG_HOME or ~/.config/
QString cacheHome();    // $XDG_CACHE_HOME or ~/.cache/

// The folder that stands for a shell special folder; empty for a code we do not map.
QString specialFolder(int csidl);

// Makes sure path is a folder that only this user can enter: created with mode 0700 when
// missing; an existing one must be a real folder (no link) owned by this user, and is
// narrowed to 0700. False when that cannot be had.
bool ensurePrivateDir(const QString& path);

// The user's private temporary folder under the system's temporary folder, created on
// demand (see ensurePrivateDir). When the usual name is taken by somebody else, a fresh
// unique folder is made instead. Empty when no private folder can be had.
QString privateTempDir();

// The log-on name of the user running the program.
QString userName();

}  // namespace folders
