/*
 * Turns arguments and install options into command-line text and compares it with fixed expected
 * strings. Two quoting rules are at work: one for a setup program whose line is split by the
 * Windows rules, one for text that ends up inside the quoted LAUNCHAPPARGS property of the Windows
 * installer. Single arguments come first, then whole lists built from CommandLineInputs and
 * joined, and at the end one list compared item by item.
 */
#include "update/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_arguments.hpp"

namespace ventarol::update {
namespace {

using Args = std::vector<std::string>;

// One argument and the text expected from each of the two rules.
struct QuoteCase {
    std::string argument;
    std::string setup_program;
    std::string windows_installer;
};

// The setup rule wraps an argument that is empty, holds a blank or tab, or starts with a slash,
// and doubles backslashes only in front of a quote. The installer rule writes wrapping quotes
// twice and an inner quote four times, because its result sits inside an already quoted value. A
// tab or a leading slash does not trigger it, and a dash option is wrapped only after its first
// equals sign, so -k=v w becomes -k=""v w"".
TEST(CommandLineQuoting, BothRulesOverATableOfArguments) {
    const std::vector<QuoteCase> cases = {
        {"plain", "plain", "plain"},
        {"", R"("")", R"("""")"},
        {"a b", R"("a b")", R"(""a b"")"},
        {"a\tb", "\"a\tb\"", "a\tb"},
        {"/flag", R"("/flag")", "/flag"},
        {R"(say "hi")", R"("say \"hi\"")", R"(""say """"hi"""""")"},
        {R"(q"q)", R"(q\"q)", R"(""q""""q"")"},
        {R"(back\"q)", R"(back\\\"q)", R"(""back\""""q"")"},
        {R"(C:\dir\)", R"(C:\dir\)", R"(C:\dir\)"},
        {R"(C:\my dir\)", R"("C:\my dir\\")", R"(""C:\my dir\"")"},
        {R"(a\\b)", R"(a\\b)", R"(a\\b)"},
        {"-k=v w", R"("-k=v w")", R"(-k=""v w"")"},
        {"-k=v=x y", R"("-k=v=x y")", R"(-k=""v=x y"")"},
        {"k=v w", R"("k=v w")", R"(""k=v w"")"},
        {"-flag x", R"("-flag x")", R"(""-flag x"")"},
    };
    for (const QuoteCase& c : cases) {
        EXPECT_EQ(quote_for_setup_program(c.argument), c.setup_program) << c.argument;
        EXPECT_EQ(quote_for_windows_installer(c.argument), c.windows_installer) << c.argument;
    }
}

// What the setup program receives after the Windows split is exactly the program's argument.
TEST(CommandLineQuoting, SetupProgramQuotingSurvivesTheWindowsSplit) {
    const Args arguments = {"",
                            " ",
                            "a b",
                            "\t",
                            "/x",
                            R"(q"q)",
                            R"(C:\my dir\)",
                            R"(a\\)",
                            R"(\"\\")",
                            R"(say "hi" now)",
                            "-k=v w",
                            "plain"};
    for (const std::string& argument : arguments) {
        // Comparing with a one-item list also catches an argument that splits in two or
        // disappears.
        EXPECT_EQ(platform::split_windows_arguments(quote_for_setup_program(argument)),
                  Args{argument})
            << argument;
    }
}

struct ListCase {
    InstallMode mode;
    bool restart;
    Args program_args;
    Args installer_args;
    std::string setup_program;
    std::string windows_installer;
};

// The restart flag decides whether program_args appear: with false, the argument a is left out of
// both lines. installer_args go in unquoted either way, last for the setup program but before
// AUTOLAUNCHAPP for the Windows installer. Basic UI has no mode switch for the setup program and
// gets no /R even with restart set.
TEST(CommandLineArguments, SetupProgramAndWindowsInstallerLists) {
    const std::vector<ListCase> cases = {
        {InstallMode::passive,
         true,
         {},
         {},
         "/P /UPDATE /R /ARGS",
         R"(/i "/t/x.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
        {InstallMode::quiet,
         true,
         {},
         {},
         "/S /UPDATE /R /ARGS",
         R"(/i "/t/x.msi" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
        {InstallMode::basic_ui,
         true,
         {},
         {},
         "/UPDATE /ARGS",
         R"(/i "/t/x.msi" /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
        {InstallMode::passive,
         false,
         {"a"},
         {},
         "/P /UPDATE",
         R"(/i "/t/x.msi" /passive /promptrestart)"},
        {InstallMode::basic_ui,
         false,
         {"a"},
         {},
         "/UPDATE",
         R"(/i "/t/x.msi" /qb+ /promptrestart)"},
        {InstallMode::passive,
         true,
         {"a", "b c"},
         {},
         R"(/P /UPDATE /R /ARGS a "b c")",
         R"(/i "/t/x.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="a ""b c""")"},
        {InstallMode::passive,
         true,
         {"a"},
         {"/D=x y", "/NCRC"},
         R"(/P /UPDATE /R /ARGS a /D=x y /NCRC)",
         R"(/i "/t/x.msi" /passive /promptrestart /D=x y /NCRC AUTOLAUNCHAPP=True LAUNCHAPPARGS="a")"},
        {InstallMode::quiet,
         false,
         {},
         {"EXTRA=1"},
         "/S /UPDATE EXTRA=1",
         R"(/i "/t/x.msi" /quiet /promptrestart EXTRA=1)"},
    };
    for (const ListCase& c : cases) {
        const CommandLineInputs inputs{.install_mode = c.mode,
                                       .restart_after_install = c.restart,
                                       .program_args = c.program_args,
                                       .installer_args = c.installer_args};
        EXPECT_EQ(join_arguments(setup_program_arguments(inputs)), c.setup_program);
        EXPECT_EQ(join_arguments(windows_installer_arguments(inputs, "/t/x.msi")),
                  c.windows_installer);
    }
}

// The joined text would look the same if A B were two items, so this test compares the list
// itself.
TEST(CommandLineArguments, WindowsInstallerListKeepsItsItemsApart) {
    const Args program_args{"", "-k=v w"};
    const Args installer_args{"A B"};
    const CommandLineInputs inputs{.install_mode = InstallMode::passive,
                                   .restart_after_install = true,
                                   .program_args = program_args,
                                   .installer_args = installer_args};
    // The empty argument gives four quotes, and the value's own opening quote makes five. At the
    // end, two from -k=""v w"" and the closing one make three.
    EXPECT_EQ(windows_installer_arguments(inputs, "/tmp/V-1-installer.msi"),
              (Args{"/i", R"("/tmp/V-1-installer.msi")", "/passive", "/promptrestart", "A B",
                    "AUTOLAUNCHAPP=True", R"(LAUNCHAPPARGS=""""" -k=""v w""")"}));
}

}  // namespace
}  // namespace ventarol::update
