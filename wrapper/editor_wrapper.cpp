/*
 * Runs the user's editor on a reply and then PENNET on the same file, or sets up the PENNET
 * directory. The arguments choose the path through a single Wrapper, whose home directory is
 * worked out at construction. Before the editor starts, prepare gathers everything the signing
 * needs into a Signing, and a failed check throws a Refusal that run turns into status 1. Once the
 * editor has ended well, the bytes saved in that Signing are compared with the reply's new bytes
 * to decide on signing, and failures become warnings with status 0.
 */
#include "wrapper/editor_wrapper.h"

#include <chrono>
#include <limits>
#include <random>
#include <utility>

#include "checker/checker.h"
#include "console/command_line.h"
#include "console/dos_path.h"
#include "console/run_time_error.h"
#include "console/setup.h"
#include "console/text.h"

namespace editor_wrapper {
namespace {

namespace host = console::host;
namespace setup = console::setup;
using Stream = console::host::Stream;

constexpr std::string_view program = "pennet-editor";
// The list that F3 shows, which the set-up fills with the index of the keys.
const std::string keyIndexFile = "pennet3.lst";
// The limit for reading a reply: no file size exceeds it, so a reply is not turned down for its
// length as a tagline file can be.
constexpr std::int64_t anySize = std::numeric_limits<std::int64_t>::max();
// An editor that hands the file to a window of its own returns sooner than a person can write.
constexpr std::chrono::milliseconds atOnce{1000};

// Ends the wrapper before the editor runs, with a line saying why.
struct Refusal {
  // Without the program's name or a line end, since warn adds both.
  std::string why;
};

// Wall clock time in whole seconds, for comparison with file time stamps; the editor's running
// time is measured with the steady clock instead.
std::int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A variable set to nothing counts as not set, so the next choice in line applies.
bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

// For messages only: a quote inside the text is not escaped, so the result is no shell word.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

class Wrapper {
 public:
  // Holds references only, so all three arguments must outlive the wrapper. A missing home is no
  // failure yet, which lets --help and --version work without one.
  Wrapper(Host& host, console::Platform& platform, const Installation& installation)
      : host_(host), platform_(platform), installation_(installation), home_(setup::pennetDirectoryPlace(platform)) {}

  // Status 2 means no arguments, 1 a refusal and 127 an editor that cannot start; an editor's own
  // failing status is passed on as it is.
  int run() {
    const std::vector<std::string> arguments = platform_.arguments();
    if (arguments.empty()) {
      say(Stream::errors, usage());
      return 2;
    }
    // These words count only when they stand alone: in "--help reply.txt" the first word is an
    // option for the editor.
    if (arguments.size() == 1 && arguments[0] == "--help") return say(Stream::output, usage());
    if (arguments.size() == 1 && arguments[0] == "--version") return say(Stream::output, std::string(program) + " " + installation_.version + "\n");
    try {
      if (arguments.size() == 1 && arguments[0] == "--setup") return setUp();
      return editAndSign(arguments);
    } catch (const Refusal& refusal) {
      warn(refusal.why);
      return 1;
    }
  }

 private:
  // Answers 0 so that run can print a text and end with success in one statement.
  int say(Stream stream, const std::string& text) {
    host_.say(stream, text);
    return 0;
  }
  void warn(const std::string& message) { say(Stream::errors, std::string(program) + ": " + message + "\n"); }

  // Reads home_ itself rather than through home(), which would throw where the help should say
  // that no directory is known.
  std::string usage() const {
    return "usage: pennet-editor [EDITOR-OPTIONS...] REPLY\n"
           "       pennet-editor --setup | --help | --version\n\n"
           "Runs VISUAL (else EDITOR, else " + std::string(host::defaultEditor()) + ") on REPLY, then PENNET in your PENNET\n"
           "directory to sign and stamp it. A reply left absent or unchanged, or an editor\n"
           "that fails, leaves the reply unsigned.\n\n"
           "  --setup    creates your PENNET directory from the installed examples\n"
           "             (never overwriting a file) and says how to use it\n"
           "Your PENNET directory: " + home_.value_or("none (set PENNET_HOME)") + "\n"
           "See pennet-editor(1), pennet(1) and penrun(1).\n";
  }

  // Once prepare or setUp has got past this call, later calls cannot throw, because home_ never
  // changes.
  const std::string& home() const {
    if (!home_) throw Refusal{"no place for your PENNET directory: set PENNET_HOME"};
    return *home_;
  }

  // Set-up.

  int setUp() {
    // The place and the examples are settled before a directory is made, so a refusal for either
    // leaves nothing behind on the disk.
    const std::string& directory = home();
    const std::optional<std::string> examples = setup::examplesDirectory(installation_.directory, installation_.installedExamples);
    if (!examples) {
      throw Refusal{"cannot find the example files (looked in " +
                    host::joinHostPath(installation_.directory, installation_.installedExamples) + ")"};
    }
    if (host::makeHostDirectories(directory) != 0) throw Refusal{"cannot create " + directory};
    say(Stream::output, "Your PENNET directory is " + directory + ":\n");
    // tell throws on a step that carries an error, so the set-up ends there; files copied before
    // it stay, and a second run reports them as kept.
    const int failure =
        setup::copyExamples(*examples, directory, {"reply.txt", keyIndexFile}, [&](const setup::CopyStep& step) { tell(step); });
    if (failure != 0) throw Refusal{"cannot copy the example files: " + console::errorMessage(failure)};
    // Has to follow the copying, so that the signatures just copied are there to be indexed.
    writeKeyIndex(directory);
    // bat.loc names this wrapper, for mail readers that start penrun as their editor.
    tell(setup::addFile(directory, "bat.loc", host::quoteForSystemShell(installation_.program) + host::defaultLineEnd()));
    say(Stream::output, "\n" + pathAdvice() + "\n" + readerAdvice());
    return 0;
  }

  // The index of the keys for F3, made from the signatures that are there now (a directory set up
  // before may hold the user's own); a list of the user's own of that name stays.
  void writeKeyIndex(const std::string& directory) {
    const checker::IndexWrite index = checker::writeKeyIndex(directory, keyIndexFile, host::defaultLineEnd());
    if (index.outcome == checker::IndexWrite::failed) throw Refusal{index.message};
    const std::string shown = index.outcome == checker::IndexWrite::written ? "  indexed  " : "  kept     ";
    say(Stream::output, shown + host::joinHostPath(directory, keyIndexFile) + "\n");
  }

  // Reports both the copied examples and bat.loc. The error is tested first, because created says
  // nothing useful about a step that failed.
  void tell(const setup::CopyStep& step) {
    const std::string path = host::joinHostPath(home(), step.name);
    if (step.error != 0) throw Refusal{"cannot write " + path + ": " + console::errorMessage(step.error)};
    say(Stream::output, (step.created ? "  created  " : "  kept     ") + path + "\n");
  }

  std::string pathAdvice() {
    if (host::onSearchPath(installation_.directory, platform_.environmentValue("PATH").value_or(""))) {
      return installation_.directory + " is on your PATH.\n";
    }
    return host::searchPathAdvice(installation_.directory);
  }

  static std::string readerAdvice() {
    return "Then name the wrapper as your mail reader's editor and keep your own editor in\n"
           "VISUAL or EDITOR (" + std::string(host::defaultEditor()) + " when neither is set):\n"
           "  mutt, neomutt   set editor=\"pennet-editor\"    (in ~/.muttrc)\n"
           "  MultiMail       editor: pennet-editor         (in ~/.mmailrc)\n"
           "  others          the reader's editor setting; a reader that can start only a\n"
           "                  program, not a script, can start penrun (bat.loc is ready)\n"
           "Edit PENNET.CFG and the signature files PENNET.001 to PENNET.00Z to taste.\n";
  }

  // Editing and signing.

  // PENNET_RANDOM=K:FILE: signature slot K filled with one entry of FILE, picked at random.
  struct RandomSlot {
    // A digit 1-9 or a capital letter; it becomes the last character of the slot's file name.
    char key = 0;
    std::string file;
    // The file's whole contents, read before the editor starts, so that fill does not depend on
    // the file still being there afterwards.
    std::string taglines;
  };

  // "a:tags.txt" gives key A and file tags.txt, while "0:tags.txt" is refused because 0 is no slot
  // key. An unset or empty variable means no slot, not a mistake.
  std::optional<RandomSlot> randomSlot() {
    const std::optional<std::string> setting = platform_.environmentValue("PENNET_RANDOM");
    if (!isSet(setting)) return std::nullopt;
    const console::Text key = console::toCapitals(setting->substr(0, 1));
    const bool keyFits = (key[0] >= '1' && key[0] <= '9') || (key[0] >= 'A' && key[0] <= 'Z');
    // The length is tested before the second character is read. Three is the least that leaves a
    // file name: "A:" is refused.
    if (!keyFits || setting->size() < 3 || (*setting)[1] != ':') {
      throw Refusal{"PENNET_RANDOM must be KEY:FILE with KEY one of 1-9, A-Z (it is " + quoted(*setting) + ")"};
    }
    RandomSlot slot{key[0], setting->substr(2), {}};
    const setup::FileBytes file = setup::readFileBytes(slot.file, largestTaglineFile);
    // Tested ahead of the error so that an oversized file gets the message with both sizes; the
    // limit is 8 << 20, or 8388608 bytes.
    if (file.tooLarge) {
      throw Refusal{"PENNET_RANDOM: the tagline file " + quoted(slot.file) + " is " + std::to_string(file.size) +
                    " bytes, more than the " + std::to_string(largestTaglineFile) + " it may hold"};
    }
    if (file.error != 0) {
      throw Refusal{"PENNET_RANDOM: cannot read the tagline file " + quoted(slot.file) + " (" + console::errorMessage(file.error) + ")"};
    }
    slot.taglines = file.bytes;
    return slot;
  }

  // PENNET from the same installation, else from the PATH; PENNET names another.
  std::string pennetProgram() {
    // A named program is returned unchecked; prepare looks for it and refuses when it is not
    // found.
    if (std::optional<std::string> named = platform_.environmentValue("PENNET"); isSet(named)) return *named;
    const std::string beside = host::joinHostPath(installation_.directory, host::programFileName("pennet"));
    // The empty search path keeps PATH out of this look. When nothing lies beside the wrapper, the
    // bare name is left for prepare to find on PATH.
    return host_.pennetFound(beside, "") ? beside : host::programFileName("pennet");
  }

  // The reply's bytes when it is a regular file; anything else counts as absent. A reply that is
  // there but cannot be read is the failure's run-time error number.
  struct ReplyBytes {
    // None together with error 0 means absent; none with another number means there but
    // unreadable.
    std::optional<std::string> bytes;
    int error = 0;
  };

  static ReplyBytes replyBytes(const std::string& reply) {
    setup::FileBytes file = setup::readFileBytes(reply, anySize);
    if (file.error == 0) return {std::move(file.bytes)};
    // These errors become "absent" rather than a failure: prepare then accepts a reply the editor
    // has yet to create, and editAndSign takes one missing afterwards as abandoned.
    const bool absent = file.error == console::error::fileNotFound || file.error == console::error::pathNotFound ||
                        file.error == console::error::pathFileAccessError;
    return {std::nullopt, absent ? 0 : file.error};
  }

  // What the signing needs, each part checked before the user writes a word.
  struct Signing {
    std::string reply;  // absolute
    std::string directory;
    std::string pennet;
    std::optional<RandomSlot> slot;
    // None when there was no reply before the editor, so that a file found afterwards counts as
    // changed, even an empty one.
    std::optional<std::string> before;
  };

  // Throws at the first check that fails and writes nothing, so a refusal costs the user no work.
  Signing prepare(const std::string& named) {
    Signing signing;
    // PENNET runs in its own directory, where a relative name would point to another file.
    signing.reply = host::isAbsoluteHostPath(named) ? named : host::joinHostPath(platform_.workingDirectory(), named);
    signing.slot = randomSlot();
    signing.directory = home();
    if (!host::isHostDirectory(signing.directory)) {
      throw Refusal{"no PENNET directory at " + signing.directory + "; run 'pennet-editor --setup' first (or set PENNET_HOME)"};
    }
    signing.pennet = pennetProgram();
    if (!host_.pennetFound(signing.pennet, platform_.environmentValue("PATH").value_or(""))) {
      throw Refusal{"cannot start " + quoted(signing.pennet) + ": install PENNET, add its directory to PATH or set PENNET to its path"};
    }
    // The path is put into command line text and resolved from the PENNET directory, where PENNET
    // will run. A path that fails here would otherwise come to light only after the user had
    // written the reply.
    const console::FullDosPath asPennetSeesIt =
        console::makeFullDosPath(console::commandLineTextOf({signing.reply}), console::dosDirectoryOf(signing.directory));
    if (asPennetSeesIt.error != 0) {
      throw Refusal{"PENNET would refuse the reply's path " + signing.reply + " (" + console::errorMessage(asPennetSeesIt.error) +
                    ", error " + std::to_string(asPennetSeesIt.error) + "): give the reply another name"};
    }
    const ReplyBytes before = replyBytes(signing.reply);
    if (before.error != 0) throw Refusal{"cannot read " + signing.reply + ": " + console::errorMessage(before.error)};
    signing.before = before.bytes;
    return signing;
  }

  std::string editorSetting() {
    // With VISUAL empty and EDITOR set to nano, the answer is nano.
    for (const char* name : {"VISUAL", "EDITOR"}) {
      if (std::optional<std::string> setting = platform_.environmentValue(name); isSet(setting)) return *setting;
    }
    return std::string(host::defaultEditor());
  }

  int editAndSign(const std::vector<std::string>& arguments) {
    // Taken before anything else, to lie as near as possible to the moment the mail reader started
    // the wrapper; settleTimeStamp measures against it.
    const std::int64_t started = secondsNow();
    // The reply is the last argument; anything before it goes to the editor.
    const Signing signing = prepare(arguments.back());

    const std::string editor = editorSetting();
    // A steady clock, so that setting the system time during editing cannot upset the measure.
    const auto editorStarted = std::chrono::steady_clock::now();
    // The editor gets the arguments as they came, with the reply under the name the mail reader
    // gave, not the absolute path.
    const std::optional<int> status = host_.runEditor(editor, arguments);
    if (!status) {
      warn("cannot start the editor " + quoted(editor) + ": set VISUAL or EDITOR to your editor");
      // The status shells use for a command that is not found.
      return 127;
    }
    if (*status != 0) return *status;

    // From here on the reply holds the user's words: whatever happens, the wrapper ends with
    // success, so that no mail reader takes a failure for "cancel" and drops the reply.
    const ReplyBytes after = replyBytes(signing.reply);
    if (after.error != 0) {
      warn("cannot read " + signing.reply + " after the editor: " + console::errorMessage(after.error) + "; the reply is kept unsigned");
      return 0;
    }
    // Contents decide, not time stamps: a reply saved again with the same bytes is unchanged, and
    // so is one that is gone.
    const bool unchanged = !after.bytes || (signing.before && *after.bytes == *signing.before);
    if (unchanged && !isSet(platform_.environmentValue("PENNET_SIGN_UNCHANGED"))) {
      // An unchanged reply after 200 ms brings the warning; after 5 seconds it is taken as the
      // user's choice and passes in silence.
      if (std::chrono::steady_clock::now() - editorStarted < atOnce) {
        warn("the editor returned at once and left the reply unchanged; an editor that opens a window of its own "
             "must wait for it (gvim -f, code --wait, notepad++ -multiInst)");
      }
      return 0;
    }
    // The question is asked only when the reply ends with a stamp line; otherwise signing goes
    // ahead without asking.
    if (!(after.bytes && setup::endsWithStampLine(*after.bytes)) || signAgain()) sign(signing);
    // Comes after signing, which may write the file again, and also applies when the user declined
    // a second signature, since the edits still have to be noticed.
    if (!unchanged && setup::settleTimeStamp(signing.reply, started) != 0) {
      warn("cannot move the time stamp of " + signing.reply + " on");
    }
    return 0;
  }

  // The slot is filled first so that PENNET finds the new tagline. Nothing here is reported back
  // to the caller: each failure is only a warning.
  void sign(const Signing& signing) {
    if (signing.slot) fill(*signing.slot);
    const std::optional<int> status = host_.runPennet(signing.pennet, signing.reply, signing.directory);
    if (!status) {
      warn("cannot start " + signing.pennet + " in " + signing.directory + "; the reply is kept unsigned");
    } else if (*status != 0) {
      warn(signing.pennet + " ended with status " + std::to_string(*status) + "; the reply is kept as it stands");
    }
  }

  // Asks whether to sign once more; no terminal, or anything but y, is no.
  bool signAgain() {
    const std::optional<std::string> answer =
        host_.ask(std::string(program) + ": this reply already ends with a stamp line. Sign it again? [y/N] ");
    // Just the first character counts: "yes" signs, " y" does not.
    return answer && !answer->empty() && (answer->front() == 'y' || answer->front() == 'Y');
  }

  // The slot's file is replaced whole or not at all; on failure it keeps what it held and the
  // signing goes on.
  void fill(const RandomSlot& slot) {
    const std::string name = std::string("PENNET.00") + slot.key;
    const std::vector<std::string> entries = setup::taglineEntries(slot.taglines, host::defaultLineEnd());
    // A file without entries takes the same path as a failed write and ends in the one warning
    // below.
    int failure = entries.empty() ? console::error::fileNotFound : 0;
    if (failure == 0) {
      std::random_device random;
      // Both bounds are inclusive, hence size less one: three entries give 0 to 2. With no entries
      // the subtraction would wrap around, which the test above prevents.
      const std::string& picked = entries[std::uniform_int_distribution<std::size_t>(0, entries.size() - 1)(random)];
      // In the same directory as the target, so the rename stays within one file system; the
      // random number keeps wrappers running side by side off each other's file.
      const std::string next = host::joinHostPath(home(), "." + name + "." + std::to_string(random()));
      // Held back from before the new file exists until it is renamed or removed, so that an end
      // signal in between cannot leave it lying about.
      host::deferEndSignals(true);
      failure = host::writeNewHostFile(next, picked);
      if (failure == 0) failure = host::renameHostFile(next, host::joinHostPath(home(), name));
      if (failure != 0) host::removeHostFile(next);
      host::deferEndSignals(false);
    }
    if (failure != 0) warn("no random tagline from " + quoted(slot.file) + "; key " + slot.key + " keeps " + name);
  }

  Host& host_;
  console::Platform& platform_;
  const Installation& installation_;
  // None when the platform offers no place for the directory; home() turns that into a refusal.
  const std::optional<std::string> home_;
};

}  // namespace

int run(Host& host, console::Platform& platform, const Installation& installation) {
  return Wrapper(host, platform, installation).run();
}

}  // namespace editor_wrapper
