#pragma once

#include <mutex>
#include <string>

// Turns the board's printed output into terminal text and events for the rest of the system.
class TSerialLineParser {
public:
  TSerialLineParser();

  void Clear();
  // AText is a received chunk, already decoded, with its line feeds removed.
  void Execute(const std::string &AText);
  std::string GetText();

private:
  void do_Line(const std::string &ALine);
  void do_BoardEvent(const std::string &ALine);
  void do_Banner(const std::string &ALine);
  void do_StartView(const std::string &ALine);
  void do_EndView(const std::string &ALine);
  void do_OtherLine(const std::string &ALine);

  // Recursive because a line's effects may reach the link, which clears this parser on open.
  std::recursive_mutex FCS;
  std::string FBuffer;
  std::string FText;
  std::string FFilename;
  std::string FSourceCode;
};
