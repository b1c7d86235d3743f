// Runs one of our programs as a user would, and captures what it says and how it ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    int ExitCode = -1;
    std::string Out; // stdout
    std::string Err; // stderr
};

// One program to run: Arguments are passed as one word each, stdin is fed from Input, and the
// Environment settings (name, value) are added.
struct ProgramCall {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string Input;
    std::vector<std::pair<std::string, std::string>> Environment;
};

// Runs one program and waits for it. Meant for the native end-to-end tests.
ProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& Input = "",
                         const std::vector<std::pair<std::string, std::string>>& Environment = {});

// Starts every call at once and waits for all of them; the results come in the order of the calls.
std::vector<ProgramResult> RunTogether(const std::vector<ProgramCall>& Calls);

// The lines of a text ended by "\n"; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& Text);
