// Whether endpoints.ini names a server of its own: only then does the program
// leave out the data service it would otherwise run inside itself.
#include <gtest/gtest.h>

#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

TEST(EndpointsNamesServerTest, OnlyServerKeysWithAValueNameOne) {
  struct Case {
    const char* file;  // nullptr: no file at all
    bool namesServer;
  };
  const Case cases[] = {
      {nullptr, false},
      {"", false},
      {"[endpoints]\nquote_base=http://127.0.0.1:9\n[pacing]\neastmoney_pause_ms=10\n", false},
      {"[account]\nsalt=Abcdefghijk\naccount=club\n", false},
      {"[endpoints]\nserver_address=\n", false},
      {"[other]\nserver_address=10.0.0.2\n", false},
      {"[endpoints]\nserver_address=10.0.0.2\n", true},
      {"[endpoints]\napi_port=9000\n", true},
      {"[endpoints]\nfull_list_url=http://10.0.0.2:8088/api/stlist.php?api_key=\n", true},
      {"[endpoints]\nline2_host=st.example.org\n", true},
      {"[endpoints]\nline3_host=st3.example.org:8080\n", true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::filesystem::path file = dir.Path() / kEndpointsFileName;
    if (c.file != nullptr) {
      ASSERT_TRUE(WriteFileAtomically(file, c.file));
    }
    EXPECT_EQ(Endpoints::Load(file).namesServer, c.namesServer) << (c.file ? c.file : "(no file)");
  }
}

}  // namespace
}  // namespace kestrova
