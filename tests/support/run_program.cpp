// Runs a program through the shell with its streams sent to files, then reads the files back;
// this needs nothing beyond the standard library.
#include "tests/support/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

// Wraps a word in single quotes for a POSIX shell; each quote inside becomes '\''. For example,
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& Word)
{
    std::string Out = "'";
    for (char C : Word)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

std::string ReadText(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Tries random names until create_directory makes a new folder; it returns false for one that
// exists, so concurrent runs never share files.
fs::path MakeCaptureFolder()
{
    std::random_device Seed;
    while (true) {
        fs::path Folder = fs::temp_directory_path() / ("tarnwel-run-" + std::to_string(Seed()));
        if (fs::create_directory(Folder))
            return Folder;
    }
}

// The shell command that runs Call with its streams in files named after Tag inside Folder.
std::string CommandOf(const ProgramCall& Call, const fs::path& Folder, const std::string& Tag)
{
    // The input file is written before the command that redirects stdin from it is built.
    std::ofstream(Folder / ("in" + Tag), std::ios::binary) << Call.Input;
    std::string Command = "(";
    for (const auto& [Name, Value] : Call.Environment)
        Command += Name + "=" + Quoted(Value) + " ";
    Command += Quoted(Call.Program);
    for (const std::string& Argument : Call.Arguments)
        Command += " " + Quoted(Argument);
    // Each call runs in its own subshell. The environment settings prefix only that program, and
    // echo $? stores its exit status after it ends.
    Command += " <" + Quoted((Folder / ("in" + Tag)).string()) + " >" + Quoted((Folder / ("out" + Tag)).string()) +
               " 2>" + Quoted((Folder / ("err" + Tag)).string()) + "; echo $? >" +
               Quoted((Folder / ("code" + Tag)).string()) + ")";
    return Command;
}

} // namespace

// Every subshell is started in the background with "&" and joined by "wait". If std::system
// returns nonzero, every result keeps ExitCode -1 and empty streams. The folder is removed either
// way, with its errors ignored.
std::vector<ProgramResult> RunTogether(const std::vector<ProgramCall>& Calls)
{
    fs::path Folder = MakeCaptureFolder();
    std::string Command;
    for (size_t I = 0; I < Calls.size(); I++)
        Command += CommandOf(Calls[I], Folder, std::to_string(I)) + " & ";
    Command += "wait";
    std::vector<ProgramResult> Results(Calls.size());
    if (std::system(Command.c_str()) == 0) {
        for (size_t I = 0; I < Calls.size(); I++) {
            std::string Tag = std::to_string(I);
            Results[I].ExitCode = std::atoi(ReadText(Folder / ("code" + Tag)).c_str());
            Results[I].Out = ReadText(Folder / ("out" + Tag));
            Results[I].Err = ReadText(Folder / ("err" + Tag));
        }
    }
    std::error_code Ignored;
    fs::remove_all(Folder, Ignored);
    return Results;
}

ProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Input,
                         const std::vector<std::pair<std::string, std::string>>& Environment)
{
    return RunTogether({ProgramCall{Program, Arguments, Input, Environment}})[0];
}

// "a\nb" and "a\n" give {"a","b"} and {"a"}, "a\n\nb" keeps the empty middle line, and an empty
// text gives none. "\r" stays in the line.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        End = End == std::string::npos ? Text.size() : End;
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}
