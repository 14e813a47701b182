// MultiMail, a real offline mail reader, for end-to-end tests: a user's home with its .mmailrc, a
// QWK packet written by the test, MultiMail run on it in tmux, and the reply packet it leaves read
// back message by message.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace testing_support {

// One message of a QWK packet; the body's lines end with "\n".
struct QwkMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string body;
};

// The QWK line end: MultiMail and the boards write 0xE3 where a text file has a line end.
inline constexpr char qwkLineEnd = '\xE3';

// A QWK packet (CONTROL.DAT and MESSAGES.DAT, zipped) from the board `boardId`, all messages in
// conference 1.
void writeQwkPacket(const std::filesystem::path& packet, const std::string& boardId,
                    const std::vector<QwkMessage>& messages);

// The texts of the messages in a QWK reply packet (board.REP holding board.MSG), each as it
// stands in the packet: lines ended by qwkLineEnd, the block padding after the last one dropped.
std::vector<std::string> readQwkReplies(const std::filesystem::path& replyPacket, const std::string& boardId);

class MultiMail {
 public:
  static constexpr const char* boardId = "TESTBBS";

  // Whether MultiMail and the zip tools it needs are installed, for GTEST_SKIP.
  static bool available();

  // A home directory whose .mmailrc names `editor` for replies; `settings` are further
  // .mmailrc keywords (for example {"Charset", "CP437"}).
  explicit MultiMail(const std::string& editor, const std::map<std::string, std::string>& settings = {});

  const TempDir& home() const { return home_; }
  // Puts the packet with these messages where MultiMail looks for packets.
  void writePacket(const std::vector<QwkMessage>& messages) const;
  // Starts MultiMail on the packet in an 80x25 tmux pane, HOME set to the home directory.
  std::unique_ptr<TmuxSession> start(Environment environment = {}) const;
  // The replies in the reply packet MultiMail saved (empty when it saved none).
  std::vector<std::string> replies() const;

  // From the packet's area list: opens the first message of conference 1 and starts a reply to
  // it, answering MultiMail's questions up to the point where it starts the editor.
  static bool startReplyToFirstMessage(TmuxSession& session);
  // From a letter: back to the area list, into the replies' area and its first reply, and edit
  // it again, answering MultiMail's questions up to the point where it starts the editor.
  static bool reeditFirstReply(TmuxSession& session);
  // Back out of the letter to its letter list (whose title holds `letterList`), the area list,
  // and quit, which saves the reply packet.
  static bool quit(TmuxSession& session, const char* letterList = "Unread in Main");

 private:
  TempDir home_;
};

// The lines of a QWK text, without their line ends; a text without a line end at its end has
// that last part as a line too.
std::vector<std::string> qwkLines(const std::string& text);

}  // namespace testing_support
