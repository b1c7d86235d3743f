// Matches each old version against the next, codes the commands into sub-streams, and makes
// sure no delta depends on bytes of a checksum window (verification cannot see that: it
// rebuilds from the one copy of the old version the builder has).
#include "tools/builder/create_build.h"

#include "tools/builder/create_content.h"
#include "tools/builder/create_window_guard.h"
#include "tools/writer/command_encoder.h"

namespace {

// The delta from Old to Next under the plan's window. Its commands are made once more here to
// be coded, unless measuring coded them already, and to be checked against the window.
bool BuildVariant(const FilePlan& Plan, const MatchOptions& Options, const std::vector<uint8_t>& Old,
                  const std::vector<uint8_t>& Next, VariantSpec& Variant, std::string& Error)
{
    ChosenDelta Chosen;
    MatchDelta(Old, Next, Options, Chosen);
    EncodedDelta Encoded;
    CommandEncoder Encoder;
    StartEncoding(Encoder, Chosen.Settings, Encoded);
    WindowReads Reads;
    StartWindowReads(Reads, Chosen.Settings, Plan.Window);
    std::string EncoderError;
    int64_t Count = 0, Failed = -1;
    if (!Chosen.Coded || Plan.HasWindow)
        EmitDelta(Chosen, [&](const DeltaCommand& Command) {
            if (Plan.HasWindow)
                TrackWindowReads(Reads, Command);
            if (!Chosen.Coded && Failed < 0 && !EncodeCommand(Encoder, Command, EncoderError))
                Failed = Count;
            Count++;
        });
    FinishEncoding(Encoder);
    if (Reads.Hit) {
        Error = "the delta of \"" + Plan.Name + "\" reads bytes inside its checksum window";
        return false;
    }
    if (Failed >= 0) {
        Error = "cannot code the delta of \"" + Plan.Name + "\": command " + std::to_string(Failed) + ": " + EncoderError;
        return false;
    }
    EncodedDelta& Coded = Chosen.Coded ? Chosen.Encoded : Encoded;
    for (int K = 0; K < SubStreamCount; K++)
        Variant.Streams[K] = std::move(Coded.SubStreams[K]);
    Variant.LengthReuse = Chosen.Settings.LengthReuse;
    Variant.VariantFlags = Chosen.Settings.VariantFlags;
    Variant.BlockSize = Chosen.Settings.BlockSize;
    return true;
}

} // namespace

std::vector<MatcherChoice> ChooseMatchers(const FilePlan& Plan, const BuildLimits& Limits)
{
    std::vector<MatcherChoice> Choices;
    for (size_t k = 0; k < Plan.Links.size(); k++) {
        int64_t NextSize = k + 1 < Plan.Links.size() ? Plan.Links[k + 1].OldSize : Plan.NewSize;
        Choices.push_back(ChooseMatcher(Plan.Links[k].OldSize, NextSize, Limits.Budget, Limits.Threads));
    }
    return Choices;
}

void BuildVariants(const FilePlan& Plan, const BuildLimits& Limits, BuiltFile& Built)
{
    std::vector<MatcherChoice> Matchers = ChooseMatchers(Plan, Limits);
    MatchOptions Options;
    Options.Window = Plan.Window;
    Options.Goal = Plan.StoredSize ? SizeGoal::Stored : SizeGoal::Compressed;
    Options.Threads = Limits.Threads;
    std::vector<uint8_t> Old, Next;
    if (!Plan.Links.empty() && !ReadWholeFile(Plan.Links[0].OldPath, Next, Built.Error))
        return;
    for (size_t k = 0; k < Plan.Links.size(); k++) {
        Old.swap(Next);
        const std::filesystem::path& NextPath = k + 1 < Plan.Links.size() ? Plan.Links[k + 1].OldPath : Plan.NewPath;
        if (!ReadWholeFile(NextPath, Next, Built.Error))
            return;
        VariantSpec Variant;
        Variant.OldCrc = Plan.Links[k].OldCrc;
        Variant.OldSize = Plan.Links[k].OldSize;
        Variant.Window = Plan.Window;
        Options.BlockStep = Matchers[k].BlockStep;
        if (!BuildVariant(Plan, Options, Old, Next, Variant, Built.Error))
            return;
        Built.Variants.push_back(std::move(Variant));
    }
}
