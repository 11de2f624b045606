// The link parser's bencode reader, compiled into this program so its bounds
// can be tested with small limits.

#include <string>

#include <gtest/gtest.h>

#include "sdk/linkparser/BencodeReader.h"

namespace morvale {
namespace {

// Guards the cap on values: each costs a node many times its input size, so
// a torrent of tiny values must be refused before it exhausts memory.
TEST(BencodeReaderTest, ValuesBeyondTheBudgetAreRefused) {
  struct Case {
    const char* label;
    std::string input;
    size_t nodes;  // the values it holds
  };
  const Case cases[] = {
      {"integer", "i1e", 1},
      {"list of two", "li1e1:ae", 3},
      {"dictionary", "d1:ai1e1:bli2eee", 4},
      {"nested empty lists", "lllleeee", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BencodeNode node;
    EXPECT_TRUE(ReadBencode(c.input, node, c.nodes));
    EXPECT_EQ(node.raw, c.input);
    EXPECT_FALSE(ReadBencode(c.input, node, c.nodes - 1));
  }
  // The default budget still reads a value of many small ones.
  std::string many = "l";
  for (int i = 0; i < 100000; ++i) many += "i0e";
  many += "e";
  BencodeNode node;
  EXPECT_TRUE(ReadBencode(many, node));
  EXPECT_EQ(node.list.size(), 100000u);
}

}  // namespace
}  // namespace morvale
