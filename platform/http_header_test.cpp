/*
 * Checks THttpHeader through gtest. It covers replacing a header whose name differs only in case,
 * trimming of values, parsing raw response text with its status line and trailing blank lines, and
 * lookups that find nothing.
 */
#include "platform/http_header.h"

#include <gtest/gtest.h>

namespace nfe {
namespace {

TEST(HttpHeaderTest, NamesMatchWithoutRegardToCase) {
  THttpHeader h;
  h.AddHeader("Content-Type", "application/soap+xml");
  h.AddHeader("SOAPAction", "x");
  h.AddHeader("content-type", " text/xml ");
  EXPECT_EQ(h.Count(), 2);
  EXPECT_EQ(h.GetHeaderValue("CONTENT-TYPE"), "text/xml");
  EXPECT_EQ(h.GetHeaderValue("missing"), "");
  // The third AddHeader overwrote the first line with its own spelling, so it stays ahead of
  // SOAPAction.
  EXPECT_EQ(h.Text(), "content-type: text/xml\r\nSOAPAction: x");  // replaced in place
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
}

TEST(HttpHeaderTest, ParsesRawHeaderLines) {
  THttpHeader h;
  h.AddText("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 12\r\nX-Empty:\r\n\r\n");
  // The two empty lines at the end are dropped, which leaves the status line, Content-Length and
  // X-Empty.
  EXPECT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Lines()[0], "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(h.GetHeaderValue("content-length"), "12");
  EXPECT_EQ(h.GetHeaderValue("x-empty"), "");
  // The status line holds no colon, so it has no name and never matches.
  EXPECT_EQ(h.GetHeaderValue("HTTP/1.1 500 Internal Server Error"), "");
  h.AddText("");
  EXPECT_EQ(h.Count(), 3);
}

}  // namespace
}  // namespace nfe
