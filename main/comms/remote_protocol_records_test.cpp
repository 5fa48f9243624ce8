/*
 * Checks the remote's wire records against hand-built byte strings: identification, status and
 * clock data go in as raw bytes, and the decoded fields and display texts are compared with fixed
 * expectations. Small helpers build most of the input, so a table row names just the bytes it
 * varies. The cases concentrate on the edges: short and over-long replies, percentages at their
 * limits, and multi-byte numbers sent high byte first. No port or clock takes part.
 */
#include "main/comms/remote_protocol_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvr::comms {
namespace {

using Bytes = std::vector<std::uint8_t>;

IdentificationRecord identification(std::uint8_t major, std::uint8_t minor, std::uint8_t flags) {
  return IdentificationRecord::from(Bytes{0xE3, 0x00, major, minor, flags, 0, 0, 0});
}

// The high half of the major byte picks the letter (B gives E, E gives V, 2 gives none) and the
// low half is the digit, so 0xB2 0x13 reads E2.13. A minor byte of 0x0A must read 1A, not 0A or
// 10.
TEST(IdentificationRecord, VersionTexts) {
  struct Case {
    std::uint8_t major, minor;
    const char* text;
  } cases[] = {
      {0xB2, 0x13, "E2.13"}, {0xB2, 0x05, "E2.05"}, {0xE3, 0x0A, "V3.1A"},
      {0x21, 0x09, "1.09"},  {0xBF, 0x00, "EF.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identification(c.major, c.minor, 0).version_text(), c.text) << c.text;
  }
}

TEST(IdentificationRecord, FlagsGiveUnitTypeAndModes) {
  struct Case {
    std::uint8_t flags;
    const char* unit;
    bool is_432, once, preparation;
  } cases[] = {
      {0x00, "431", false, false, false},
      {0x40, "433", false, false, false},
      {0x10, "432", true, false, false},
      {0x50, "432", true, false, false},  // bits 4 and 6 together: a 432
      {0x81, "431", false, true, true},
  };
  for (const Case& c : cases) {
    const IdentificationRecord r = identification(0xB2, 0x13, c.flags);
    EXPECT_EQ(r.unit_type(), c.unit) << int(c.flags);
    EXPECT_EQ(r.is_432(), c.is_432) << int(c.flags);
    EXPECT_EQ(r.auto_transfer_once(), c.once) << int(c.flags);
    EXPECT_EQ(r.needs_transfer_preparation(), c.preparation) << int(c.flags);
  }
}

TEST(IdentificationRecord, ReplyPrefixAndShortReplies) {
  EXPECT_TRUE(is_identify_reply(Bytes{0xE3, 0x00}));
  EXPECT_FALSE(is_identify_reply(Bytes{0xE3, 0x01, 0, 0}));
  EXPECT_FALSE(is_identify_reply(Bytes{0xE3}));
  EXPECT_FALSE(is_identify_reply(Bytes{}));
  // A short reply fills only what it holds; nothing is read beyond it.
  const IdentificationRecord r = IdentificationRecord::from(Bytes{0xE3, 0x00, 0xB2});
  EXPECT_EQ(r.bytes, (std::array<std::uint8_t, 8>{0xE3, 0x00, 0xB2, 0, 0, 0, 0, 0}));
}

// Builds a full-length status record with fixed leading bytes, the event field and the address
// high byte first, and the site I.D. from byte 9 on, padded with blanks.
Bytes status_bytes(std::uint16_t events_field, std::uint32_t address) {
  Bytes b(kStatusRecordBytes, 0);
  b[0] = 0x80;
  b[1] = 2;
  b[2] = 0x0B;
  b[3] = static_cast<std::uint8_t>(events_field >> 8);
  b[4] = static_cast<std::uint8_t>(events_field);
  for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  const std::string site = "SUBSTATION 7";
  for (std::size_t i = 0; i < kSiteIdWidth; ++i) b[9 + i] = i < site.size() ? site[i] : ' ';
  return b;
}

TEST(StatusRecord, DecodesEveryField) {
  // The address lies one byte short of 38 steps of 4587 bytes, the hardest case for truncation to
  // 37.
  const std::optional<StatusRecord> s =
      decode_status(status_bytes(0x0079, 0x500600 + 4587 * 37 + 4586));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->monitoring_off);
  // The wire counts setups from 0, so byte value 2 is setup 3.
  EXPECT_EQ(s->active_setup, 3);
  // 0x0B has bits 0, 1 and 3 set: channels A, B and D.
  EXPECT_EQ(s->channel_letters(), "A B D");
  // The field is one above the count: 0x0079 is 121, so 120 events.
  EXPECT_EQ(s->events, 120);
  EXPECT_EQ(s->memory_percent(), 37);  // truncated, not rounded
  EXPECT_EQ(s->site_id.substr(0, 13), "SUBSTATION 7 ");
  EXPECT_EQ(s->site_id.size(), kSiteIdWidth);
  EXPECT_FALSE(decode_status(Bytes(53, 0)));
}

TEST(StatusRecord, EventsAndMemoryLimits) {
  EXPECT_EQ(decode_status(status_bytes(0x0001, 0))->events, 0);
  struct Case {
    std::uint32_t address;
    int percent;
  } cases[] = {
      {0, 1},         // below the first event
      {0x500600, 1},  // empty memory
      {0x500600 + 4587 * 2 - 1, 1},
      {0x500600 + 4587 * 2, 2},
      {0x500600 + 4587 * 150, 100},
      {0xFFFFFFFF, 100},
  };
  for (const Case& c : cases) {
    // The expected percentage is (address - 0x500600) / 4587 held between 1 and 100: two full
    // steps give 2, one byte less gives 1, and 150 steps stop at 100.
    EXPECT_EQ(decode_status(status_bytes(1, c.address))->memory_percent(), c.percent) << c.address;
  }
}

TEST(RemoteMoment, RepliesAndTexts) {
  // 13:45:10.55 on day 3258 after 1 January 1986 (3 December 1994).
  const Bytes reply{0x00, 0x4B, 0x8C, 0x0F, 0x00, 0x00, 0x0C, 0xBA, 1, 2, 3};
  const std::optional<RemoteMoment> m = decode_clock_reply(reply);
  ASSERT_TRUE(m);
  // 00 4B 8C 0F is 4951055 hundredths: 13 * 3600 + 45 * 60 + 10 = 49510 seconds, plus 0.55.
  EXPECT_EQ(m->time_hundredths, 4951055);
  EXPECT_EQ(m->analyzer_day, 3258);
  EXPECT_EQ(m->time_text(), "13:45:10");
  EXPECT_EQ(m->date_text(), "12/03/94");
  EXPECT_EQ((RemoteMoment{0, 0}.date_text()), "01/01/86");

  Bytes longer = reply;
  longer.push_back(0);
  // A clock reply must be exactly eleven bytes; one more or one fewer yields nothing.
  EXPECT_FALSE(decode_clock_reply(longer));
  EXPECT_FALSE(decode_clock_reply(Bytes(reply.begin(), reply.end() - 1)));

  EXPECT_EQ(decode_last_auto_transfer(reply), *m);
  // Here a short reply is no failure: the caller gets the zero moment, which prints as 01/01/86.
  EXPECT_EQ(decode_last_auto_transfer(Bytes(reply.begin(), reply.begin() + 10)), RemoteMoment{});
}

TEST(RemoteMoment, SetClockBytes) {
  EXPECT_EQ(encode_set_clock({0x123456, 0x0CBB}),
            (std::array<std::uint8_t, 8>{0x00, 0x12, 0x34, 0x56, 0x00, 0x00, 0x0C, 0xBB}));
}

}  // namespace
}  // namespace qvr::comms
