/*
 * Holds the command line's help as string literals and hands it out through usageText and
 * commandHelp. The compiler joins the adjacent quoted lines of a text into one literal, so each
 * line needs its own "\n". kExitCodes is appended when a text is asked for, except for the
 * doctor's, which explains its codes itself. Nothing here is derived from the option parsing or
 * the exit code constants: a change to either has to be made by hand in these texts as well.
 */
#include "cli/help_texts.h"

#include <map>

namespace tervalis::cli {

namespace {

// Every text ends with the exit codes.
const char kExitCodes[] =
    "\n"
    "Exit codes: 0 done, 1 refused or failed, 2 wrong call, 3 another install or\n"
    "uninstall is using the game folder; 130 and 143 stopped by Ctrl+C or a\n"
    "termination signal, with the game folder put back as it was; doctor: 1 a\n"
    "problem found, 4 the folder could not be inspected.\n";

// The ten command names listed here are the keys of kHelp, so a command added to one belongs in
// the other; otherwise it is listed without help or has help that nobody is told of.
const char kUsage[] =
    "Usage: tervalis-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  install     download, verify and install the selected add-ons\n"
    "  uninstall   remove every add-on the installer places\n"
    "  rollback    put back what the last install or uninstall changed\n"
    "  disable     switch the add-ons off after a game update (their settings stay)\n"
    "  enable      switch them on again\n"
    "  fetch       read the latest release record and print it as JSON\n"
    "  doctor      report what is installed where, and what will crash the game\n"
    "  md5         print the MD5 digest of a file\n"
    "  verify      check a file's minisign signature against a publisher's key\n"
    "  extract     extract a ZIP archive beneath a folder\n"
    "\n"
    "tervalis-cli COMMAND --help explains a command; --version prints the version.\n"
    "TERVALIS_SERVICE_URL, TERVALIS_OWNER, TERVALIS_REPO, TERVALIS_ACCESS_TOKEN and\n"
    "TERVALIS_ARCHIVE_URL override where packages come from. A build with a publisher\n"
    "key takes only releases whose manifest that key signed (doctor names the key).\n";

// "As saved" makes a run depend on install.ini: without --dx or --select it takes what an earlier
// run or the window stored there. The example's 0,6,7,10 reads, by the ids under --select, as the
// first add-on, two of its extensions and ReShade. Its folder name holds spaces, hence the escaped
// quotes, without which a shell would split it into several words.
const char kInstall[] =
    "Usage: tervalis-cli install [--game DIR] [--dx 0|1] [--select IDS] [--profile 0|1|2]\n"
    "                            [--troubleshoot] [--yes|--no] [--early] [--local] [--quiet]\n"
    "                            [--dry-run]\n"
    "\n"
    "Brings the selected add-ons' packages into DIR/Installcache, keeping those whose\n"
    "MD5 digest is right and downloading the others, then installs them into the game.\n"
    "The choices are saved in DIR/Installcache/install.ini, as the window saves them.\n"
    "\n"
    "  --game DIR       the game folder, beside Gw2-64.exe (default: the program's folder)\n"
    "  --dx 0|1         the game's DirectX mode: 0 DX9, 1 DX11 (default: as saved)\n"
    "  --select IDS     catalogue ids, comma-separated (default: as saved): 0 arcdps,\n"
    "                   1-8 its extensions, 9 d912pxy, 10 ReShade, 11 SweetFX\n"
    "  --profile 0|1|2  d912pxy's memory profile: 0 4+16G, 1 8+16G, 2 low\n"
    "  --troubleshoot   the DX11 troubleshooting install (with --dx 1)\n"
    "  --yes, --no      reinstall an unchanged d912pxy, or keep it (default: keep)\n"
    "  --early          install before the package's game-update day\n"
    "  --local          read the release record from DIR/Installcache/data.txt instead\n"
    "                   of fetching it, when the service cannot be reached\n"
    "  --quiet          print only message boxes and the summary\n"
    "  --dry-run        print what the install would do and change nothing: the packages\n"
    "                   it would take from the cache or download, each path it would\n"
    "                   create, replace (with new or the same bytes) or delete, each\n"
    "                   read-only file it would fail to change, each file waiting while\n"
    "                   switched off that it would move aside, and the question it\n"
    "                   would ask; needs every package in the cache and, for an\n"
    "                   unchanged d912pxy, --yes or --no\n"
    "\n"
    "On a terminal one line shows the download under way; a summary line ends the run.\n"
    "\n"
    "Example:\n"
    "  tervalis-cli install --game \"/games/Guild Wars 2\" --dx 1 --select 0,6,7,10\n";

// The default folder agrees with openGameFolder, which falls back on the program's own folder. The
// fetch and doctor commands fall back on the current folder instead, so their entries for --game
// are worded differently and must not be copied from here.
const char kUninstall[] =
    "Usage: tervalis-cli uninstall [--game DIR]\n"
    "\n"
    "Removes every add-on file and folder the installer places, and the game's addons\n"
    "folder with the add-ons' own settings. Downloaded packages stay in Installcache.\n"
    "\n"
    "  --game DIR   the game folder, beside Gw2-64.exe (default: the program's folder)\n"
    "\n"
    "Example:\n"
    "  tervalis-cli uninstall --game \"/games/Guild Wars 2\"\n";

// This text and kEnable describe the two halves of one switch. Both name the folder where the
// files wait, so a change to that path has to reach both, and the pointers to `install`,
// `uninstall` and `rollback` have to stay true of those commands.
const char kDisable[] =
    "Usage: tervalis-cli disable [--game DIR]\n"
    "\n"
    "After a game update the add-ons may crash the game until they are updated.\n"
    "This moves the files through which the game loads them (d3d9.dll, dxgi.dll and\n"
    "d3d11.dll in the game folder and in bin64) into DIR/Installcache/switched-off,\n"
    "whoever put them there. Nothing under addons is touched, so every add-on keeps\n"
    "its settings. An `install` while switched off updates and switches on in one\n"
    "run (put back whole when an item fails); an `uninstall` removes the waiting\n"
    "files too. A crash part way is put back at the next start; `rollback` undoes\n"
    "the switch (and the earlier run can then no longer be undone).\n"
    "\n"
    "  --game DIR    the game folder, beside Gw2-64.exe (default: the program's folder)\n"
    "\n"
    "Example:\n"
    "  tervalis-cli disable --game \"/games/Guild Wars 2\"\n";

// The pattern NAME.tervalis-kept-DATE stands in kRollback too, under --force; a change to how kept
// files are named touches both texts.
const char kEnable[] =
    "Usage: tervalis-cli enable [--game DIR]\n"
    "\n"
    "Puts back the files `disable` moved into DIR/Installcache/switched-off,\n"
    "unchanged (to update the add-ons as well, `install` instead). Where another\n"
    "file has taken a place since, that file stays and the moved one is kept beside\n"
    "it as NAME.tervalis-kept-DATE.\n"
    "\n"
    "  --game DIR    the game folder, beside Gw2-64.exe (default: the program's folder)\n"
    "\n"
    "Example:\n"
    "  tervalis-cli enable --game \"/games/Guild Wars 2\"\n";

// Disable and enable are among the runs named here, which kDisable relies on when it sends the
// reader to `rollback`. The last three options are switches without a value; the lines that
// continue an entry are indented to the description column so that they do not read as options.
const char kRollback[] =
    "Usage: tervalis-cli rollback [--game DIR] [--dry-run] [--force] [--set-aside]\n"
    "\n"
    "Puts the game folder back as it was before the last install, uninstall,\n"
    "removal of the addons folder or add-on switch (disable, enable), byte for byte\n"
    "for every path that run touched, the add-ons' own settings included. What that\n"
    "run kept aside is in DIR/Installcache/rb until the next run or a rollback.\n"
    "Paths the run did not touch (a log the game wrote since, a preset added by hand)\n"
    "stay. A run that was cut short (a crash, a kill) is put back first, by any\n"
    "install, uninstall or rollback.\n"
    "\n"
    "A file changed since that run (by the game or by hand) is never written over:\n"
    "the rollback names it and changes nothing. Files missing from the store, or a\n"
    "journal that cannot be read, refuse the same way.\n"
    "\n"
    "  --game DIR    the game folder, beside Gw2-64.exe (default: the program's folder)\n"
    "  --dry-run     list what would be put back, removed, changed since, or left as it is\n"
    "  --force       keep each changed file beside itself as NAME.tervalis-kept-DATE,\n"
    "                then undo the run\n"
    "  --set-aside   move a journal that cannot be used, with its store, to\n"
    "                DIR/Installcache/damaged-N (never deleted) so that runs can go on\n"
    "\n"
    "Example:\n"
    "  tervalis-cli rollback --game \"/games/Guild Wars 2\" --dry-run\n";

// The options are the ones runFetch gives to parseArguments: --game with a value, --local without.
// The fields promised here come from report() beside it, where the key's id is called "signedBy";
// that JSON also holds the fetch status and the log lines, which this text leaves out.
const char kFetch[] =
    "Usage: tervalis-cli fetch [--game DIR] [--local]\n"
    "\n"
    "Reads the latest release record and prints, as JSON, what it gives each add-on:\n"
    "package name, MD5 and SHA-256 digests, size and address, the package date, and\n"
    "the id of the publisher key that signed it (empty when the build has no key).\n"
    "\n"
    "  --game DIR   the game folder (default: the current folder)\n"
    "  --local      read DIR/Installcache/data.txt instead of fetching\n"
    "\n"
    "Example:\n"
    "  tervalis-cli fetch --game \"/games/Guild Wars 2\"\n";

// Carries its own exit codes, so kExitCodes must not follow it. They mirror runDoctor: 1 when the
// report lists a problem, 4 when the folder could not be settled or inspected. Under --fetch, a
// fetch that fails without a refusal falls back on the saved record, with a line about it on
// standard error.
const char kDoctor[] =
    "Usage: tervalis-cli doctor [--game DIR] [--json] [--fetch]\n"
    "\n"
    "Looks at the game folder, its Installcache and the saved settings, and changes\n"
    "nothing. Each add-on file is told by its content (CRC-32 and size against every\n"
    "entry of every cached package), so a renamed or misplaced file is recognised.\n"
    "Prints, per add-on, whether it is installed and whether each file is the\n"
    "package's; then one line per problem with what to do: arcdps or the loader\n"
    "twice, an unknown DLL where the game loads Direct3D, files of the other DirectX\n"
    "mode, leftovers of earlier installs, an extension without arcdps, a run in\n"
    "progress, cache files that belong to no package.\n"
    "\n"
    "  --game DIR   the game folder (default: the current folder)\n"
    "  --json       print the report as JSON, for scripts\n"
    "  --fetch      compare the cache with the latest release record instead of the\n"
    "               saved Installcache/data.txt\n"
    "\n"
    "Exit codes: 0 no problem found, 1 a problem found, 2 wrong call, 4 the folder\n"
    "could not be inspected (missing, or no Gw2-64.exe in it).\n"
    "\n"
    "Example:\n"
    "  tervalis-cli doctor --game \"/games/Guild Wars 2\"\n";

// An MD5 digest has 16 bytes of two hexadecimal digits each, hence the 32. The case is stated
// because the output may be compared with a record's digest as plain text, where "AB" and "ab"
// differ.
const char kMd5[] =
    "Usage: tervalis-cli md5 FILE\n"
    "\n"
    "Prints the MD5 digest of FILE as 32 lowercase hexadecimal digits, the form the\n"
    "release record names packages by.\n"
    "\n"
    "Example:\n"
    "  tervalis-cli md5 Installcache/arcdps.zip\n";

// Signature and key are named options here, where md5 and extract take bare words told apart by
// their order. KEY may be the key itself or a path, so the text has to mention both.
const char kVerify[] =
    "Usage: tervalis-cli verify FILE --sig FILE.minisig --key KEY\n"
    "\n"
    "Checks that FILE is the file the signature was made for, by KEY (a minisign\n"
    "public key, or the file that holds it), as minisign -V does: only the prehashed\n"
    "form is taken, and the trusted comment must be the one signed; it is printed.\n"
    "\n"
    "Example:\n"
    "  tervalis-cli verify SHA256SUMS --sig SHA256SUMS.minisig --key tervalis.pub\n";

// Neither word is in brackets, since both are required and their order tells the archive from the
// target. The example extracts outside the game folder, so trying it leaves the installed add-ons
// as they are.
const char kExtract[] =
    "Usage: tervalis-cli extract ARCHIVE TARGET\n"
    "\n"
    "Extracts a ZIP archive beneath TARGET (made when missing) as the installer does:\n"
    "names that would leave TARGET and archives that would fill the disk are refused.\n"
    "\n"
    "Example:\n"
    "  tervalis-cli extract Installcache/arcdps.zip /tmp/arcdps\n";

}  // namespace

// Makes a std::string of the first text because two character arrays cannot be joined with +. The
// "\n" that opens kExitCodes gives the blank line between the two parts.
std::string usageText() {
    return std::string(kUsage) + kExitCodes;
}

// Gives nothing for a name that is no key of the map, which leaves it to the caller what an
// unknown command means. The match is exact: "install" finds its text, "Install" does not.
std::optional<std::string> commandHelp(const std::string& command) {
    // Built at the first call and kept for later ones. It stores pointers and not copies, which
    // stay good because the arrays last as long as the program.
    static const std::map<std::string, const char*> kHelp = {
        {"install", kInstall},   {"uninstall", kUninstall},
        {"rollback", kRollback}, {"fetch", kFetch},
        {"md5", kMd5},           {"extract", kExtract},
        {"doctor", kDoctor},     {"verify", kVerify},
        {"disable", kDisable},   {"enable", kEnable},
    };
    const auto found = kHelp.find(command);
    if (found == kHelp.end()) {
        return std::nullopt;
    }
    // The doctor's text carries its own exit codes.
    if (command == "doctor") {
        return std::string(found->second);
    }
    return std::string(found->second) + kExitCodes;
}

}  // namespace tervalis::cli
