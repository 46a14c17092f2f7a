// The library's HTTP client, driven with limits and certificates that the
// entries do not offer.
#include "HttpDownloader.h"
#include "LocalHttpServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

class HttpClient : public testing::Test {
protected:
  // The server's certificate as the one authority to trust.
  void trust(const LocalHttpServer& server) {
    folder.write("ca.pem", server.certificatePem());
    client.setCaFile(folder.file("ca.pem"));
  }

  LocalHttpServer server;
  TempFolder folder;
  download::HttpDownloader client;
};

TEST_F(HttpClient, StallBelowTheSpeedLimitAbortsAndLeavesNoFile) {
  HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
  // Silent right after the head: the speed is 0 from the start (bytes already received
  // would keep libcurl's running average up for a few seconds).
  stalled.stallAfter = 0;
  server.route("/slow", stalled);
  download::Limits limits;
  limits.lowSpeedSeconds = 1;
  client.setLimits(limits);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.fetch(server.url("/slow"), folder.file("slow.dcm")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(HttpClient, HttpsWithTheServersAuthorityIsAccepted) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  tls.route("/files/a.dcm", HttpRoute::Ok("over tls"));
  trust(tls);
  ASSERT_TRUE(client.fetch(tls.url("/files/a.dcm"), folder.file("a.dcm")));
  EXPECT_EQ(folder.read("a.dcm"), "over tls");
  // Also at the end of a redirect from plain http.
  server.route("/to-tls", HttpRoute::Redirect(tls.url("/files/a.dcm")));
  ASSERT_TRUE(client.fetch(server.url("/to-tls"), folder.file("b.dcm")));
  EXPECT_EQ(folder.read("b.dcm"), "over tls");
}

TEST_F(HttpClient, NoProxySwitchesTheEnvironmentsProxyOff) {
  server.route("/a", HttpRoute::Ok("direct"));
  // A proxy that refuses every connection.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  EXPECT_FALSE(client.fetch(server.url("/a"), folder.file("a")));
  client.setNoProxy(true);
  EXPECT_TRUE(client.fetch(server.url("/a"), folder.file("a")));
  unsetenv("http_proxy");
  setenv("no_proxy", "*", 1);
  EXPECT_EQ(folder.read("a"), "direct");
}

TEST_F(HttpClient, ALinkInPlaceOfThePartIsNeverWrittenThrough) {
  server.route("/a", HttpRoute::Ok("new"));
  folder.write("victim", "keep");
  ASSERT_EQ(symlink(folder.file("victim").c_str(), folder.file("a.dcm.part").c_str()), 0);
  ASSERT_TRUE(client.fetch(server.url("/a"), folder.file("a.dcm")));
  EXPECT_EQ(folder.read("a.dcm"), "new");
  EXPECT_EQ(folder.read("victim"), "keep");
}

}  // namespace
