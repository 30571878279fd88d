// hzl: the packager's command-line tool for "!HZL" compressed payload files
// and for the launchers that carry them.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "argument_text.h"
#include "command_line.h"
#include "commands.h"
#include "exception.h"
#include "payload_rows.h"

namespace {

// HZL_VERSION has to reach the compiler as a quoted string literal, since it initialises a
// character array; it is printed after "hzl " by --version.
constexpr char Version[] = HZL_VERSION;

// Run maps the outcome of a command to these: a normal return gives 0, an Exception 1 and a
// UsageError 2. ExitCodesText repeats the numbers for the user, so the two have to change
// together.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;  // the message is on stderr
constexpr int ExitUsage = 2;

constexpr char ExitCodesText[] =
    "exit codes: 0 success; 1 failure, with the message on stderr; 2 a usage error\n";

// Shared by the help of pack, expand and build, the commands that write a single OUT.
constexpr char OutputText[] =
    "OUT is written under a temporary name beside it and renamed into place when\n"
    "complete: a failure leaves no partial file, and a file already under the\n"
    "name stays as it was until the new one replaces it.\n";

std::string PackHelp() {
    // The std::string around the literal is needed for the + below: two character arrays cannot be
    // added to each other.
    return std::string("Compresses the file IN into the compressed payload file OUT (\"!HZL\" header,\n"
                       "LZHUF stream).\n"
                       "  --fast         about twice as fast, a little larger\n"
                       "  --threads N    on N threads (default: the machine's cores, at most 8); the\n"
                       "                 output is the same whatever N is\n"
                       "\n") +
           OutputText;
}

std::string ExpandHelp() {
    return std::string("Expands the compressed payload file IN into OUT.\n\n") + OutputText;
}

std::string InfoHelp() {
    return "Shows the header of the compressed payload file IN (signature, expanded size,\n"
           "stream size, ratio), checked as the expansion checks it.\n";
}

// The list of rows is made from PayloadRows at run time, so a row added to the table shows up here
// by itself. That is why help texts are functions and not constants.
std::string BuildHelp() {
    std::string text =
        "Writes the launcher OUT from the prebuilt stub and the installation set in\n"
        "SET_DIR. Everything is checked before any row is packed, and every fault\n"
        "found is reported at once.\n"
        "\n"
        "SET_DIR holds one file for each row, under its name; a compressed row may be\n"
        "given instead as its plain file, which hzl build packs, but not both:\n";
    for (const PayloadRow& row : PayloadRows) {
        text += "  " + std::string(row.fileName);
        // An empty plainName marks a row that has no plain form, and its line then ends after the
        // file name. The name is dereferenced here, so a table entry must hold "" and not null.
        if (*row.plainName != '\0') {
            // A name too long for the column still gets one space.
            const std::size_t name = std::string(row.fileName).size();
            // Pads the name to 18 characters so that the "or" parts line up: a name of 10 gets 8
            // spaces, one of 18 or more gets 1. The comparison has to come first, because the
            // sizes are unsigned and 18 - 20 would wrap round to a huge count.
            text += std::string(name < 18 ? 18 - name : 1, ' ') + "or " + row.plainName;
        }
        text += "\n";
    }
    text +=
        "Every compressed row is expanded to check it; a packed one must give back its\n"
        "plain file, and the setup program must be a Windows program. Other files in\n"
        "SET_DIR are left out with a warning.\n"
        "\n"
        "options (each with a value, before SET_DIR):\n"
        "  --stub PATH                the stub (default: beside hzl, or in the build)\n"
        "  --icon FILE.ico            the launcher's icon (default: the stub's)\n"
        "  --company TEXT             CompanyName\n"
        "  --product-name TEXT        ProductName\n"
        "  --internal-name TEXT       InternalName\n"
        "  --copyright TEXT           LegalCopyright\n"
        "  --trademarks TEXT          LegalTrademarks\n"
        "  --file-description TEXT    FileDescription\n"
        "  --original-filename TEXT   OriginalFilename\n"
        "  --comments TEXT            Comments\n"
        "  --file-version VERSION     the fixed file version and FileVersion\n"
        "  --product-version VERSION  the fixed product version and ProductVersion\n"
        "VERSION is one to four numbers from 0 to 65535 (1.2.3.4, missing ones 0),\n"
        "which set the fixed version, optionally followed by a blank and text; the\n"
        "string is the whole value. The texts are UTF-8; what is not given stays as\n"
        "the stub has it.\n"
        "\n";
    text += OutputText;
    text += "A read-only OUT is refused, and so is an OUT inside SET_DIR; the new file\n"
            "keeps the permissions of the one it replaces.\n";
    return text;
}

std::string ListHelp() {
    return "Shows a built launcher without running it: its SHA-256, its PE checksum\n"
           "against its bytes, whether it is signed and whether the signature's image\n"
           "digest matches its bytes (the certificate chain is not checked), its version\n"
           "strings, and each payload row: resource, file, size, for a compressed row\n"
           "the expanded size, the ratio and whether it expands cleanly, and the row's\n"
           "SHA-256 against the payload digest that hzl build wrote. Exits with 1 after\n"
           "the listing when a check fails.\n";
}

std::string VerifyHelp() {
    return "Checks a built launcher as list does (PE checksum, signature digest, each\n"
           "row against the payload digest, each compressed row's expansion) and, with\n"
           "SET_DIR, each row against the set's file: the same bytes, or for a row that\n"
           "hzl build packed from a plain file, an expansion equal to that file.\n"
           "Exits with 0 when every check passes, else with 1.\n";
}

std::string UnpackHelp() {
    return "Writes the launcher's payload files into DIR (made when missing); nothing is\n"
           "written unless every row is there and its name stays in DIR.\n"
           "  --expand  the expanded files of the compressed rows too\n"
           "Each file is written under a temporary name and renamed into place when\n"
           "complete; a file already under its name is replaced.\n";
}

// One row of the command table. Dispatch, the overall help and the help of a single command all
// read it, so a new command needs only its functions and a row in Commands.
struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;    // its line in hzl --help
    std::string (*help)();  // hzl help COMMAND, after the synopsis
    // Gets the arguments after the command's name. It has no result: returning means success, and
    // failure is told by throwing, which Run turns into a message and an exit code.
    void (*run)(const Arguments& arguments);
};

// The order here is the order of the list in hzl --help. Names have to differ, since FindCommand
// takes the first match.
const Command Commands[] = {
    {"pack", "hzl pack [--fast] [--threads N] IN OUT", "compress IN into the compressed payload file OUT", PackHelp,
     PackCommand},
    {"expand", "hzl expand IN OUT", "expand the compressed payload file IN into OUT", ExpandHelp, ExpandCommand},
    {"info", "hzl info IN", "show the header of a compressed payload file", InfoHelp, InfoCommand},
    {"build", "hzl build [OPTIONS] SET_DIR OUT", "write a launcher from the stub and the installation set",
     BuildHelp, BuildCommand},
    {"list", "hzl list LAUNCHER", "show and check a built launcher's payload, version strings and signature",
     ListHelp, ListCommand},
    {"verify", "hzl verify LAUNCHER [SET_DIR]", "check a built launcher, and its rows against the set",
     VerifyHelp, VerifyCommand},
    {"unpack", "hzl unpack [--expand] LAUNCHER DIR", "write a launcher's payload files into DIR", UnpackHelp,
     UnpackCommand},
};

// The match is exact, case included, so "Pack" finds nothing and gives null. The pointer refers to
// the static table and stays valid for the whole run.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// Each help text ends with a newline of its own, so the one added here makes the blank line before
// the exit codes.
std::string CommandHelp(const Command& command) {
    return "usage: " + std::string(command.synopsis) + "\n\n" + command.help() + "\n" + ExitCodesText;
}

std::string OverallHelp() {
    std::string text = "usage: hzl COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : Commands) {
        text += "  " + std::string(command.synopsis) + "\n      " + command.summary + "\n";
    }
    text += "  hzl help COMMAND, hzl COMMAND --help\n      show a command's options and what it does\n"
            "  hzl --version\n      show the version\n\n";
    return text + ExitCodesText;
}

// command: the one the arguments were given to, or null.
int Usage(const Command* command, const std::string& reason) {
    // Without a command the hint names the general help; with one, both the message and the hint
    // name that command, so the reason itself need not.
    if (command == nullptr) {
        std::fprintf(stderr, "hzl: %s\nhzl: see 'hzl --help'\n", reason.c_str());
    } else {
        std::fprintf(stderr, "hzl %s: %s\nhzl: see 'hzl help %s'\n", command->name, reason.c_str(), command->name);
    }
    return ExitUsage;
}

// Help that was asked for goes to stdout, unlike the messages of Usage. The success code is
// returned so that Run can end with the call.
int Show(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return ExitOk;
}

// Handles the help and version forms first, then looks up the command and runs it. UsageError and
// Exception are turned into exit codes here; other exceptions pass on to main.
int Run(int argc, char** argv) {
    Arguments arguments;
    // Starts at 2 to skip the program's name and the command. With no command the loop does
    // nothing, so it may stand before the check of argc.
    for (int i = 2; i < argc; ++i) {
        // Both forms are kept: the argument as the system gave it, and its text in UTF-8.
        arguments.push_back({argv[i], ArgumentAsUtf8(argv, i)});
    }
    // Has to come before argv[1] is made into a string below, as that entry is null when no
    // command is given.
    if (argc < 2) {
        return Usage(nullptr, "no command given");
    }
    const std::string name = argv[1];
    // Applies only when nothing follows. "hzl help pack" goes on to the branch for help below,
    // while "hzl --help pack" ends as an unknown command "--help".
    if ((name == "--help" || name == "-h" || name == "help") && arguments.empty()) {
        return Show(OverallHelp());
    }
    if (name == "--version" && arguments.empty()) {
        std::printf("hzl %s\n", Version);
        return ExitOk;
    }
    if (name == "help") {
        // arguments[0] exists: a bare "help" has already returned with the overall help.
        const Command* command = FindCommand(arguments[0].path);
        if (command == nullptr) {
            return Usage(nullptr, "no command " + arguments[0].path);
        }
        // The name is looked up before the count is checked, so "hzl help nope list" complains
        // about "nope", and "hzl help pack list" about the second argument.
        return arguments.size() > 1 ? Usage(nullptr, "help takes one command") : Show(CommandHelp(*command));
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        return Usage(nullptr, "unknown command " + name);
    }
    // A request for help wins wherever it stands among the arguments and whatever the others are,
    // and the command does not run. An operand spelled exactly "-h" counts as one too; "./-h" does
    // not.
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const Argument& a) { return a.path == "--help" || a.path == "-h"; })) {
        return Show(CommandHelp(*command));
    }
    try {
        command->run(arguments);
    } catch (const UsageError& error) {
        return Usage(command, error.reason);
    } catch (const Exception& failure) {
        // A listing ends before the failure's message.
        std::fflush(stdout);
        std::fprintf(stderr, "hzl: %s\n", failure.Message().c_str());
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace

// What reaches here is a failure of the machine rather than of the files,
// such as memory that runs out while packing; staged outputs are gone by then.
int main(int argc, char** argv) {
    try {
        // Arguments, help texts and messages allocate memory outside the try block in Run as well,
        // so the whole call is covered here.
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // This handler must come before the one for std::exception, the base class of bad_alloc.
        // It writes a fixed text, so no string has to be built while memory is short.
        std::fputs("hzl: out of memory\n", stderr);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "hzl: %s\n", failure.what());
    }
    // Both handlers end here, so these failures share exit code 1 with those of the files.
    return ExitFailure;
}
