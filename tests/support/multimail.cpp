/*
 * Builds QWK mail packets, drives the MultiMail reader through them in a tmux session, and reads
 * back the replies it saved. Messages become 128-byte blocks that are zipped into the packet under
 * a private home folder; the reader starts with that home and that packet, and its reply packet is
 * unzipped and split by the same block arithmetic. A test therefore writes the packet before it
 * starts the reader. The steps that press keys wait for a known text first and return false when
 * it does not appear.
 */
#include "tests/support/multimail.h"

#include <stdexcept>

namespace testing_support {
namespace {

constexpr std::size_t blockSize = 128;

// A field of a QWK header: the text left-aligned, cut or padded with blanks to its width.
std::string field(const std::string& text, std::size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

// Low byte first: 300 (0x012C) becomes the bytes 2C 01.
std::string littleEndian16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string qwkText(const std::string& body) {
  std::string text = body;
  for (char& c : text) {
    if (c == '\n') c = qwkLineEnd;
  }
  // Rounds up to whole blocks: 130 bytes become 256, 128 stay 128, and an empty body stays empty.
  text.resize((text.size() + blockSize - 1) / blockSize * blockSize, ' ');
  return text;
}

// The field widths must add up to exactly one block, 128 bytes, or the text would not start on a
// block boundary. The block count stands at offset 116, where readQwkReplies looks for it, and
// includes the header: a body of 130 bytes fills two blocks and is counted as 3.
std::string messageRecord(const QwkMessage& message, int number) {
  const std::string text = qwkText(message.body);
  const std::string header = " " + field(std::to_string(number), 7) + field("12-20-26", 8) + field("10:30", 5) +
                             field(message.to, 25) + field(message.from, 25) + field(message.subject, 25) +
                             field("", 12) + field("", 8) + field(std::to_string(text.size() / blockSize + 1), 6) +
                             '\xE1' + littleEndian16(1) + littleEndian16(number) + ' ';
  return header + text;
}

std::string controlFile(const std::string& boardId) {
  const char* lines[] = {"Test Board", "Nowhere", "000-000-0000", "The Sysop", nullptr, "12-20-2026,10:30:00",
                         "ALICE", "", "0", "0", "0", "1", "Main", "HELLO", "NEWS", "GOODBYE"};
  std::string text;
  // The null entry marks the place of the one line that depends on the board.
  for (const char* line : lines) text += (line ? std::string(line) : "00000," + boardId) + "\r\n";
  return text;
}

void run(const ProgramOptions& options) {
  const ProgramResult result = runProgram(options);
  if (result.status != 0) throw std::runtime_error(options.argv[0] + " failed: " + result.errors);
}

std::string multiMailVersion() {
  const ProgramResult result = runProgram({.argv = {"dpkg-query", "-W", "-f=${Version}", "multimail"}});
  const std::string version = result.status == 0 ? result.output : "";
  // Drops the package revision from the first hyphen on; without a hyphen, find gives npos and the
  // whole version is kept.
  return version.empty() ? "0.52" : version.substr(0, version.find('-'));
}

}  // namespace

void writeQwkPacket(const std::filesystem::path& packet, const std::string& boardId,
                    const std::vector<QwkMessage>& messages) {
  TempDir files;
  // Fills the first block, which holds no message; the records follow from offset 128.
  std::string data = field("Produced by the PENNET tests", blockSize);
  for (std::size_t i = 0; i < messages.size(); ++i) data += messageRecord(messages[i], static_cast<int>(i + 1));
  files.write("MESSAGES.DAT", data);
  files.write("CONTROL.DAT", controlFile(boardId));
  // zip adds to an archive that already exists, so an old packet goes first. The -j below stores
  // the two files without their folders.
  std::filesystem::remove(packet);
  run({.argv = {"zip", "-jq", packet.string(), files.file("CONTROL.DAT").string(),
                files.file("MESSAGES.DAT").string()}});
}

std::vector<std::string> readQwkReplies(const std::filesystem::path& replyPacket, const std::string& boardId) {
  const ProgramResult unzipped = runProgram({.argv = {"unzip", "-p", replyPacket.string(), boardId + ".MSG"}});
  if (unzipped.status != 0) throw std::runtime_error("cannot read the reply packet: " + unzipped.errors);
  const std::string& data = unzipped.output;
  std::vector<std::string> replies;
  // Skips the first block, then steps from header to header. With a count of 3, the text is the
  // 256 bytes after the header and the next header lies 384 bytes on.
  for (std::size_t at = blockSize; at + blockSize <= data.size();) {
    const std::size_t blocks = std::stoul(data.substr(at + 116, 6));
    // A count of zero would never advance the loop.
    if (blocks == 0) break;
    std::string text = data.substr(at + blockSize, (blocks - 1) * blockSize);
    // Takes off the padding, and with it any blanks that ended the reply itself; a text of blanks
    // alone becomes empty.
    const std::size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    replies.push_back(text);
    at += blocks * blockSize;
  }
  return replies;
}

// A line end closes its line, so one at the very end adds no empty line, while two in a row give
// an empty line between them.
std::vector<std::string> qwkLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(qwkLineEnd, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool MultiMail::available() {
  for (const char* tool : {"mm", "zip", "unzip"}) {
    if (runProgram({.argv = {"sh", "-c", std::string("command -v ") + tool}}).status != 0) return false;
  }
  return TmuxSession::available();
}

MultiMail::MultiMail(const std::string& editor, const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> keywords = {
      {"Version", multiMailVersion()}, {"editor", editor},  {"UseTaglines", "No"}, {"Mouse", "No"},
      {"IgnoreNDX", "Yes"},            {"ExpertMode", "Yes"}, {"AutoSaveReplies", "Yes"}};
  // Settings given by the test replace the defaults of the same keyword, so each keyword is
  // written once.
  for (const auto& [keyword, value] : settings) keywords[keyword] = value;
  std::string rc;
  for (const auto& [keyword, value] : keywords) rc += keyword + ": " + value + "\n";
  home_.write(".mmailrc", rc);
  // zip does not create the folder it writes a packet into, so it has to exist before writePacket.
  std::filesystem::create_directories(home_.file("mmail/down"));
}

void MultiMail::writePacket(const std::vector<QwkMessage>& messages) const {
  writeQwkPacket(home_.file(std::string("mmail/down/") + boardId + ".QWK"), boardId, messages);
}

std::unique_ptr<TmuxSession> MultiMail::start(Environment environment) const {
  // Replaces any HOME the caller passed, so that the reader finds the .mmailrc written by the
  // constructor.
  environment["HOME"] = home_.path().string();
  const std::string packet = home_.file(std::string("mmail/down/") + boardId + ".QWK").string();
  return std::make_unique<TmuxSession>(TmuxOptions{.argv = {"mm", packet}, .environment = environment});
}

std::vector<std::string> MultiMail::replies() const {
  const std::filesystem::path packet = home_.file("mmail/up/testbbs.rep");
  // No reply packet counts as no replies, so a test can check that nothing was saved; one that
  // cannot be unzipped throws instead.
  if (!std::filesystem::exists(packet)) return {};
  return readQwkReplies(packet, boardId);
}

namespace {

// The questions MultiMail asks before it starts the editor on a reply.
bool answerReplyQuestions(TmuxSession& session) {
  if (!session.waitForText("Reply goes to area")) return false;
  session.sendKeys({"Enter"});  // the area
  if (!session.waitForText("Subj: Re:")) return false;
  session.sendKeys({"Enter"});  // the subject as offered
  if (!session.waitForText("Make letter private?")) return false;
  session.sendKeys({"Enter"});  // No
  return true;
}

}  // namespace

// Expects a session fresh from start, and on success leaves it where the editor is about to open.
bool MultiMail::startReplyToFirstMessage(TmuxSession& session) {
  if (!session.waitForText("Active Areas")) return false;
  session.sendKeys({"Down", "Down", "Enter"});  // past REPLY and PERS to conference 1
  if (!session.waitForText("Msg#")) return false;
  session.sendKeys({"Enter"});
  if (!session.waitForText("Subj:")) return false;
  session.sendKeys({"r"});
  return answerReplyQuestions(session);
}

// Expects an open message in the first conference: one q leads back to its list, a second to the
// areas.
bool MultiMail::reeditFirstReply(TmuxSession& session) {
  for (const char* screen : {"Unread in Main", "Active Areas"}) {
    session.sendKeys({"q"});
    if (!session.waitForText(screen)) return false;
  }
  session.sendKeys({"Home", "Enter"});  // the replies' area comes first
  if (!session.waitForText("Letters written by you,")) return false;
  session.sendKeys({"Enter"});
  if (!session.waitForText("REPLY in: Main")) return false;
  session.sendKeys({"e"});
  return answerReplyQuestions(session);
}

// Expects an open letter; letterList is a text of the list the first q returns to, which depends
// on the area the letter was opened from. The third q ends the program.
bool MultiMail::quit(TmuxSession& session, const char* letterList) {
  for (const char* screen : {letterList, "Active Areas"}) {
    session.sendKeys({"q"});
    if (!session.waitForText(screen)) return false;
  }
  session.sendKeys({"q"});
  return session.waitForExit().has_value();
}

}  // namespace testing_support
