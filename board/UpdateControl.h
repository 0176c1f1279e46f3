#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Brings the board's Python library up to date file by file through a line exchange with the board.
class TUpdateControl {
public:
  using TLineSender = std::function<void(const std::string &)>;

  static TUpdateControl &Obj();

  // Without a sender the lines go to the board through the serial link.
  explicit TUpdateControl(TLineSender ALineSender = {});

  void Update();
  // AText is one board line with its line end.
  void Execute(const std::string &AText);

private:
  void do_next_file();
  void do_version(const std::string &AText);
  void do_next_line();
  void do_Send(const std::string &ALine);

  // Recursive so that a board line handled while a step sends cannot lock the thread out;
  // every step has updated its state before it sends.
  std::recursive_mutex FCS;
  TLineSender FLineSender;
  std::vector<std::pair<std::string, std::string>> FVersions;
  std::deque<std::string> FLines;
  std::string FFilename;
  std::string FVersion;
};
