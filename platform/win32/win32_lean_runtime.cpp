// The parts of the C++ runtime that the Windows programs carry in a smaller form of their own:
// every download of a self-applying update carries the windowed program.
//
// The runtime's terminate handler prints the escaping exception's type, which brings a demangler
// of C++ names and a formatted printf along; a window has nowhere to print it, and the run
// starter already shows every error of ours, so the program just ends. The string class reports
// a misuse (a position past the end, a length beyond its maximum) through the procedures below;
// the runtime's own ones format the positions into the text and keep the whole family of
// standard exception classes, with a second string implementation inside them, for it. Ours
// throw one plain exception with the text as given: the run starter shows it like any other.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace {
class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* Text) : Text(Text) {}
    const char* what() const noexcept override { return Text; }

private:
    const char* Text;
};
} // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc()
{
    throw std::bad_alloc();
}

void __throw_bad_array_new_length()
{
    throw std::bad_array_new_length();
}

void __throw_length_error(const char* Text)
{
    throw LibraryError(Text);
}

void __throw_logic_error(const char* Text)
{
    throw LibraryError(Text);
}

void __throw_out_of_range(const char* Text)
{
    throw LibraryError(Text);
}

void __throw_out_of_range_fmt(const char* Format, ...)
{
    throw LibraryError(Format);
}

void __throw_invalid_argument(const char* Text)
{
    throw LibraryError(Text);
}
} // namespace std
