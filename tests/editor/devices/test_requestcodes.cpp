// The kernel request codes of the capture cards and the IEEE 1394 frame
// devices, made from their blocks: the codes a 64-bit kernel expects for
// this build, and those a 32-bit kernel expects for the same blocks laid
// out with 32-bit long words and pointers.
#include <gtest/gtest.h>
#include <stdint.h>

#include "editor/devices/bus1394.h"
#include "editor/devices/requestcodes.h"
#include "editor/devices/tvcardrequests.h"

namespace {

// A 32-bit kernel's words: every member of these blocks is then 4-byte
// aligned, as on a 32-bit x86 build.
struct ILP32Words {
  // Fixed 32-bit integers make a long or pointer member take four bytes even in a 64-bit build.
  // They only size the blocks; nothing here follows a Pointer.
  typedef uint32_t Long;
  typedef uint32_t Pointer;
};

// One request: native and ilp32 are computed from the block templates, and the two literals after
// them are what they must equal. The tests pair ilp32 with i386_code and native with x86_64_code.
struct CodeCase {
  const char *name;
  unsigned long native;
  unsigned long ilp32;
  unsigned long x86_64_code;
  unsigned long i386_code;
};

// A macro because requests names a template and member a name inside it, which no function could
// take as values. Spelling both instantiations from one member keeps a row from comparing two
// different requests.
#define CODE(name, requests, member, x86_64, i386)                             \
  {                                                                            \
    name, requests<NativeWords>::member, requests<ILP32Words>::member, x86_64, \
        i386                                                                   \
  }

// A Linux request code carries the block's size in bits 16 to 29, so a member of the wrong width
// or padding changes the code. In VIDIOCGTUNER, 0xC0407604 holds 0x40, 64 bytes, and 0xC0347604
// holds 0x34, 52 bytes. Where both literals agree, as for VIDIOCGCHAN, the block has the same size
// under either word width.
const CodeCase codes[] = {
    CODE("VIDIOCGCHAN", TVRequests, gchan, 0xC0307602, 0xC0307602),
    CODE("VIDIOCSCHAN", TVRequests, schan, 0x40307603, 0x40307603),
    CODE("VIDIOCGTUNER", TVRequests, gtuner, 0xC0407604, 0xC0347604),
    CODE("VIDIOCSTUNER", TVRequests, stuner, 0x40407605, 0x40347605),
    CODE("VIDIOCGPICT", TVRequests, gpict, 0x800E7606, 0x800E7606),
    CODE("VIDIOCSPICT", TVRequests, spict, 0x400E7607, 0x400E7607),
    CODE("VIDIOCGWIN", TVRequests, gwin, 0x80287609, 0x80207609),
    CODE("VIDIOCSWIN", TVRequests, swin, 0x4028760A, 0x4020760A),
    CODE("VIDIOCSFREQ", TVRequests, sfreq, 0x4008760F, 0x4004760F),
    CODE("VIDIOCGAUDIO", TVRequests, gaudio, 0x80287610, 0x80287610),
    CODE("VIDIOCSAUDIO", TVRequests, saudio, 0x40287611, 0x40287611),
    CODE("VIDIOCSYNC", TVRequests, sync, 0x40047612, 0x40047612),
    CODE("VIDIOCMCAPTURE", TVRequests, mcapture, 0x40107613, 0x40107613),
    CODE("VIDIOCGMBUF", TVRequests, gmbuf, 0x80887614, 0x80887614),
    CODE("BUZIOC_G_PARAMS", JPEGRequests, g_params, 0x820076C0, 0x820076C0),
    CODE("BUZIOC_S_PARAMS", JPEGRequests, s_params, 0xC20076C1, 0xC20076C1),
    CODE("BUZIOC_REQBUFS", JPEGRequests, reqbufs, 0xC01076C2, 0xC00876C2),
    CODE("BUZIOC_QBUF_CAPT", JPEGRequests, qbuf_capt, 0x400476C3, 0x400476C3),
    CODE("BUZIOC_QBUF_PLAY", JPEGRequests, qbuf_play, 0x400476C4, 0x400476C4),
    CODE("BUZIOC_SYNC", JPEGRequests, sync, 0x802876C5, 0x801476C5),
    CODE("DV1394_INIT", DV1394Requests, init, 0x40282306, 0x401C2306),
    CODE("DV1394_SHUTDOWN", DV1394Requests, shutdown, 0x2307, 0x2307),
    CODE("DV1394_SUBMIT_FRAMES", DV1394Requests, submit_frames, 0x2308, 0x2308),
    CODE("DV1394_WAIT_FRAMES", DV1394Requests, wait_frames, 0x2309, 0x2309),
    CODE("DV1394_RECEIVE_FRAMES", DV1394Requests, receive_frames, 0x230A,
         0x230A),
    CODE("DV1394_START_RECEIVE", DV1394Requests, start_receive, 0x230B, 0x230B),
    CODE("DV1394_GET_STATUS", DV1394Requests, get_status, 0x8038230C,
         0x802C230C),
    CODE("VIDEO1394_TALK_CHANNEL", Video1394Requests, talk_channel, 0xC0202314,
         0xC0202314),
    CODE("VIDEO1394_UNTALK_CHANNEL", Video1394Requests, untalk_channel,
         0x40042315, 0x40042315),
    CODE("VIDEO1394_TALK_QUEUE_BUFFER", Video1394Requests, talk_queue_buffer,
         0x40082316, 0x40042316),
    CODE("VIDEO1394_TALK_WAIT_BUFFER", Video1394Requests, talk_wait_buffer,
         0x40182317, 0x40102317),
};

TEST(RequestCodes, ThirtyTwoBitLayoutsGiveTheThirtyTwoBitKernelsCodes) {
  // Fixed-width words free this check from the build's own sizes, so it needs no platform guard.
  // The message repeats the computed code in hex, the base the table is written in.
  for (const CodeCase &c : codes)
    EXPECT_EQ(c.i386_code, c.ilp32) << c.name << std::hex << " 0x" << c.ilp32;
}

TEST(RequestCodes, ThisBuildsLayoutsGiveTheSixtyFourBitKernelsCodes) {
#if defined(__x86_64__)
  // The native codes vary with the build's word sizes, so they are compared on x86-64 alone;
  // elsewhere the test reports itself skipped, not passed.
  for (const CodeCase &c : codes)
    EXPECT_EQ(c.x86_64_code, c.native)
        << c.name << std::hex << " 0x" << c.native;
#else
  GTEST_SKIP() << "the table is x86-64's";
#endif
}

}  // namespace
