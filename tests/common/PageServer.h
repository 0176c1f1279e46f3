#pragma once

#include <QTcpServer>
#include <map>
#include <string>
#include <vector>

// A small web server on 127.0.0.1 for pages of another origin or a content server: answers GET
// requests for the paths it was given (404 for the rest) and records every path asked for.
// It runs on the thread's event loop, so tests wait with WaitUntil.
class TPageServer : public QObject
{
public:
    // APages maps a path ("/a/b.html") to its body; the type follows the extension.
    explicit TPageServer(std::map<std::string, std::string> APages = {});

    // "http://127.0.0.1:PORT" followed by APath.
    std::string Url(const std::string &APath = "/") const;
    void SetPage(const std::string &APath, const std::string &ABody);
    // Every path asked for, query included, in the order the requests came.
    std::vector<std::string> Requests() const;
    bool WasRequested(const std::string &APath) const;

private:
    void on_FServer_newConnection();

    QTcpServer FServer;
    std::map<std::string, std::string> FPages;
    std::vector<std::string> FRequests;
};
