// Assets: defaults, the ASSET element, the audio index file and the
// defaults-file keys.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/stringfile.h"
#include "colormodels/interlacemodes.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "tests/support/testsupport.h"
#include "editor/model/assetfields.h"
#include "tests/editor/model/settings_fixture.h"

namespace {

// Assets live until Garbage destroys them; tests hold them through this.
struct AssetRef {
  // Explicit, so a raw pointer can't turn into a temporary AssetRef that would destroy the asset
  // at the end of the statement. Each asset belongs in exactly one AssetRef, because every
  // AssetRef hands its pointer to Garbage when it goes.
  explicit AssetRef(Asset *asset) : asset(asset) {}
  // Destruction goes through Garbage, never a plain delete, so the tests let go of assets by one
  // route.
  ~AssetRef() { Garbage::delete_object(asset); }
  Asset *operator->() { return asset; }
  Asset &operator*() { return *asset; }
  Asset *asset;
};

// A movie with audio and video, as a probe would describe it.
Asset *new_movie(const char *path) {
  // The numbers agree with each other: 96000 samples at 48000 and 50 frames at 25 are both 2
  // seconds. Tests that need unequal tracks change the lengths themselves.
  Asset *asset = new Asset(path);
  asset->format = FILE_MOV;
  asset->audio_data = 1;
  asset->channels = 2;
  asset->sample_rate = 48000;
  asset->bits = 16;
  asset->byte_order = 1;
  asset->is_signed = 1;
  asset->audio_length = 96000;
  asset->video_data = 1;
  asset->layers = 1;
  asset->width = 320;
  asset->height = 240;
  asset->frame_rate = 25;
  asset->video_length = 50;
  asset->interlace_mode = GX_ILACE_NOTINTERLACED;
  return asset;
}

// The string is built from the buffer and the write position, so its length doesn't depend on a
// terminating zero and no terminate_string call is needed first.
std::string asset_xml(Asset *asset, int include_index, const char *output_path) {
  FileXML xml;
  asset->write(&xml, include_index, output_path);
  return std::string(xml.buffer, xml.position);
}

// Reads the first ASSET element of XML as a project loader does.
Asset *read_asset(FileXML &xml) {
  // A nonzero result from read_tag ends the search, so text without an ASSET gives null. The
  // position stays in xml between calls, so calling again on the same FileXML yields the next
  // asset; the project round trip relies on this.
  while (!xml.read_tag()) {
    if (xml.tag.title_is("ASSET")) {
      // Starts as an empty string, so the constructor gets valid text even when the element has no
      // SRC.
      char path[ASSET_TEXT_SIZE] = "";
      xml.tag.get_property("SRC", path);
      Asset *asset = new Asset(path);
      // The ASSET tag itself is already consumed here. Asset::read takes over from the first child
      // and stops at /ASSET.
      asset->read(&xml, 1);
      return asset;
    }
  }
  return nullptr;
}

Asset *read_asset_string(const std::string &text) {
  FileXML xml;
  xml.read_from_string(text.c_str());
  return read_asset(xml);
}

// Equality doesn't look at the lengths, as the Equivalence test shows, so they are compared one by
// one here. The label in what names the failing asset when this runs in a loop.
void expect_same_description(Asset *a, Asset *b, const std::string &what) {
  EXPECT_TRUE(*a == *b) << what;
  EXPECT_STREQ(a->path, b->path) << what;
  EXPECT_STREQ(a->folder, b->folder) << what;
  EXPECT_EQ(a->audio_data, b->audio_data) << what;
  EXPECT_EQ(a->video_data, b->video_data) << what;
  EXPECT_EQ(a->audio_length, b->audio_length) << what;
  EXPECT_EQ(a->video_length, b->video_length) << what;
  EXPECT_EQ(a->use_header, b->use_header) << what;
}

TEST(Asset, NewAssetDefaults) {
  AssetRef a(new Asset("/media/a.mov"));
  // Needed only for the last check, that two assets made one after the other get different ids.
  AssetRef b(new Asset);
  EXPECT_STREQ(a->path, "/media/a.mov");
  EXPECT_STREQ(a->folder, "Media");
  EXPECT_STREQ(a->acodec, "twos");
  EXPECT_STREQ(a->vcodec, "yuv2");
  EXPECT_STREQ(a->reel_name, "rel0000");
  EXPECT_EQ(a->use_header, 1);
  EXPECT_EQ(a->aspect_ratio, -1);
  EXPECT_EQ(a->interlace_autofix, 1);
  EXPECT_EQ(a->index_status, INDEX_STATUS_UNTESTED);
  EXPECT_EQ(a->index_offsets, nullptr);
  EXPECT_EQ(a->theora_force_keyframe_frequency, 64);
  EXPECT_EQ(a->vorbis_min_bitrate, -1);
  EXPECT_EQ(a->jpeg_quality, 100);
  EXPECT_STREQ(a->title, "Asset");
  EXPECT_NE(a->id, b->id);
}

TEST(Asset, WritesTheAssetElement) {
  // The clip lies in /media and the project in /projects, so SRC has to stay the full path. The
  // whole text is compared, which fixes the order of the attributes as well as their values.
  AssetRef a(new_movie("/media/clip.mov"));
  EXPECT_EQ(asset_xml(a.asset, 0, "/projects/p.xml"),
            "<ASSET SRC=\"/media/clip.mov\">\n"
            "<FOLDER>Media</FOLDER>\n"
            "<FORMAT TYPE=\"Movcore\" USE_HEADER=\"1\"></FORMAT>\n"
            "<AUDIO CHANNELS=\"2\" RATE=\"48000\" BITS=\"16\" BYTE_ORDER=\"1\" SIGNED=\"1\" "
            "HEADER=\"0\" DITHER=\"0\" ACODEC=\"twos\" AUDIO_LENGTH=\"96000\"></AUDIO>\n"
            "<VIDEO HEIGHT=\"240\" WIDTH=\"320\" LAYERS=\"1\" FRAMERATE=\"25\" VCODEC=\"yuv2\" "
            "VIDEO_LENGTH=\"50\" INTERLACE_AUTOFIX=\"1\" INTERLACE_MODE=\"NOTINTERLACED\" "
            "INTERLACE_FIXMETHOD=\"DO_NOTHING\" REEL_NAME=\"rel0000\" REEL_NUMBER=\"0\" "
            "TCSTART=\"0\" TCEND=\"0\" TCFORMAT=\"0\"></VIDEO>\n"
            "</ASSET>\n");

  // No data: the OMIT titles, still with every attribute; empty codecs are
  // left out.
  a->audio_data = 0;
  // With both flags at 0 the elements change title but keep their contents, so a reader can still
  // learn the channels or the frame size of a track that is switched off.
  a->video_data = 0;
  // A zero first byte makes the codec an empty string.
  a->acodec[0] = 0;
  a->vcodec[0] = 0;
  std::string text = asset_xml(a.asset, 0, "");
  EXPECT_NE(text.find("<AUDIO_OMIT CHANNELS=\"2\" RATE=\"48000\""), std::string::npos);
  EXPECT_NE(text.find("</AUDIO_OMIT>\n<VIDEO_OMIT HEIGHT=\"240\""), std::string::npos);
  // One search covers both attributes, since ACODEC and VCODEC both contain this text.
  EXPECT_EQ(text.find("CODEC"), std::string::npos);
}

// A table of assets written to a project file, checked by xmllint and read
// back equal.
TEST(Asset, RoundTripsThroughAProjectFile) {
  vztest::TempDir dir;
  std::string project = dir.file("project.xml");
  // Holds pointers rather than AssetRef values: a growing vector would copy the elements and run
  // their destructors, and that would destroy assets still in use.
  std::vector<AssetRef *> assets;
  // The vector's AssetRef owns the asset while the raw pointer goes back to the caller, which can
  // then go on changing fields until the asset is written.
  auto add = [&](Asset *a) {
    assets.push_back(new AssetRef(a));
    return a;
  };
  add(new_movie("/media/clip.mov"));
  Asset *ntsc = add(new_movie("/media/ntsc.mov"));
  // About 29.97003, with no finite decimal form. Equality separates even 25 from 25.000001, so the
  // text must carry enough digits to bring the rate back.
  ntsc->frame_rate = 30000.0 / 1001.0;
  ntsc->interlace_mode = GX_ILACE_BOTTOM_FIELD_FIRST;
  ntsc->interlace_fixmethod = GX_ILACEFIX_SHIFT_DOWNONE;
  ntsc->interlace_autofix = 0;
  ntsc->tcstart = 1800;
  ntsc->tcend = 90000;
  ntsc->tcformat = 2;
  strcpy(ntsc->reel_name, "tape 7");
  ntsc->reel_number = 7;
  // Lies beside the project file and has a space in its name, so it is stored as a bare name and
  // must be joined to the project's directory again on reading.
  Asset *wav = add(new_movie((dir.path() + "/long audio.mov").c_str()));
  wav->video_data = 0;
  wav->audio_length = 5000000000LL;  // beyond 2^31 samples
  wav->channels = 6;
  wav->format = FILE_AVI;
  // The folder is element text, not an attribute, so the angle brackets test escaping there. The
  // path with quotes and brackets further down does the same for an attribute.
  strcpy(wav->folder, "Sound <fx>");
  Asset *omit = add(new_movie("/media/quiet.mov"));
  // Written as AUDIO_OMIT. The comparison afterwards wants audio_data 0 back, so the reader must
  // not take that title for AUDIO.
  omit->audio_data = 0;
  Asset *odd = add(new_movie("/media/say \"hi\" <1>.mov"));
  // A new asset has use_header 1, so only a 0 shows that the attribute was really read.
  odd->use_header = 0;
  odd->format = FILE_MPEG;
  Asset *jpeg = add(new_movie("/media/frames.list"));
  jpeg->format = FILE_JPEG_LIST;
  jpeg->audio_data = 0;
  // The writer leaves out an empty codec and the reader gives an empty one when the attribute is
  // missing, so the two rules together must return the same asset.
  strcpy(jpeg->acodec, "");

  FileXML xml;
  // XML allows a single root element, so the assets need this wrapper for xmllint to accept the
  // file. read_asset passes over it, because it looks only for ASSET.
  xml.tag.set_title("ASSETS");
  xml.append_tag();
  xml.append_newline();
  // The project's own path goes along as the output path; it decides which sources are shortened
  // to bare names.
  for (auto *ref : assets) ref->asset->write(&xml, 0, project.c_str());
  xml.tag.set_title("/ASSETS");
  xml.append_tag();
  xml.append_newline();
  xml.terminate_string();
  ASSERT_EQ(xml.write_to_file(project.c_str()), 0);
  // The outside check runs only where the tool is installed. The round trip below runs either way.
  if (vztest::have_program("xmllint")) {
    EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(project) + " 2>&1"), 0);
  }

  FileXML in;
  ASSERT_EQ(in.read_from_file(project.c_str()), 0);
  for (auto *ref : assets) {
    // Each call goes on where the last one stopped, so the assets come back in the order written,
    // and a lost or extra one shows up as a mismatch or a null.
    AssetRef back(read_asset(in));
    ASSERT_NE(back.asset, nullptr);
    expect_same_description(ref->asset, back.asset, ref->asset->path);
  }
  // The vector holds plain pointers, so each AssetRef is deleted by hand, which in turn destroys
  // its asset.
  for (auto *ref : assets) delete ref;
}

// A file beside the project is stored by its bare name and found again from
// the project file; text without a file name (clipboard, undo) keeps the
// bare name.
TEST(Asset, RelativePathsFollowTheProjectFile) {
  vztest::TempDir dir;
  std::string project = dir.file("project.xml");
  std::string media = dir.file("clip.mov");
  AssetRef a(new_movie(media.c_str()));
  std::string text = asset_xml(a.asset, 0, project.c_str());
  // 26 characters reach just into the FOLDER tag: 12 for the start up to the opening quote, 8 for
  // clip.mov, 2 for the quote and bracket, 1 for the newline and 3 for the next tag. This shows
  // that nothing comes before or after the bare name.
  EXPECT_EQ(text.substr(0, 26), "<ASSET SRC=\"clip.mov\">\n<FO");
  // The same asset written for a project in another directory keeps its full path.
  EXPECT_NE(asset_xml(a.asset, 0, "/elsewhere/p.xml").find(media), std::string::npos);

  FileXML xml;
  // The element is put into a real file because the directory for a bare name comes from the file
  // that the XML was read from.
  xml.append_text(text.c_str());
  xml.terminate_string();
  ASSERT_EQ(xml.write_to_file(project.c_str()), 0);
  FileXML in;
  ASSERT_EQ(in.read_from_file(project.c_str()), 0);
  AssetRef from_file(read_asset(in));
  EXPECT_STREQ(from_file->path, media.c_str());
  expect_same_description(a.asset, from_file.asset, "from the project file");

  // The same text as above, but with no file behind it, so there is no directory to put in front
  // of the name.
  AssetRef from_string(read_asset_string(text));
  EXPECT_STREQ(from_string->path, "clip.mov");
}

// Without an output path (a batch job, an index file) no directory is the
// output's, so every asset keeps its path as it is: absolute or relative,
// a bare name, a folder, nothing at all.
TEST(Asset, WithoutAnOutputPathTheSourceIsThePath) {
  vztest::TempDir dir;
  const std::string paths[] = {"/media/a.mov", "clip.mov", "",  "sub/clip.mov", "../x/c.mov", "/",
                               dir.file(""),   "~/x.mov",  "~", "a/b/..",       "./d.mov"};
  for (const std::string &path : paths) {
    AssetRef a(new_movie(path.c_str()));
    // An empty output path and a null one must behave alike.
    for (const char *output : {"", (const char *)nullptr}) {
      FileXML xml;
      xml.read_from_string(asset_xml(a.asset, 0, output).c_str());
      // The very first tag must be ASSET: write adds no XML declaration of its own, though the
      // index file does start with one.
      ASSERT_EQ(xml.read_tag(), 0);
      // Starts as a word that no path in the table uses. The empty path therefore passes only if
      // SRC is present and empty, not if it is missing.
      char src[ASSET_TEXT_SIZE] = "unset";
      xml.tag.get_property("SRC", src);
      EXPECT_EQ(path, src) << (output ? "empty output path" : "no output path");
    }
  }
}

TEST(Asset, ReaderDefaultsAndPresetRates) {
  // Only an AUDIO child: defaults for the rest, and the timecode spans the
  // audio.
  AssetRef audio(
      read_asset_string("<ASSET SRC=\"/a.wav\"><AUDIO AUDIO_LENGTH=\"44100\"></AUDIO></ASSET>"));
  // The AUDIO child by itself switches audio on. Nothing else in the text says that there is any.
  EXPECT_EQ(audio->audio_data, 1);
  EXPECT_EQ(audio->video_data, 0);
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->sample_rate, 44100);
  EXPECT_EQ(audio->bits, 16);
  EXPECT_EQ(audio->byte_order, 1);
  EXPECT_EQ(audio->is_signed, 1);
  EXPECT_STREQ(audio->acodec, "");
  EXPECT_EQ(audio->tcstart, 0);
  // With no TCEND to read, the end is the audio length, 44100, counted from a start of 0.
  EXPECT_EQ(audio->tcend, 44100);

  // Three things at once: a format given by its type name, an unknown child that must be skipped,
  // and an AUDIO after the closing tag that must not reach this asset.
  AssetRef video(read_asset_string(
      "<ASSET SRC=\"/v.mov\"><FORMAT TYPE=\"microsoft avi\"></FORMAT><VIDEO WIDTH=\"8\">"
      "</VIDEO><UNKNOWN X=\"1\"></UNKNOWN></ASSET><AUDIO CHANNELS=\"9\"></AUDIO>"));
  EXPECT_EQ(video->format, FILE_AVI);
  EXPECT_EQ(video->video_data, 1);
  EXPECT_EQ(video->width, 8);
  // The reader's default differs from the constructor's: a new asset has 1, but a VIDEO element
  // without the attribute sets 0.
  EXPECT_EQ(video->interlace_autofix, 0);
  EXPECT_EQ(video->interlace_mode, GX_ILACE_NOTINTERLACED);
  EXPECT_EQ(video->interlace_fixmethod, GX_ILACEFIX_DO_NOTHING);
  EXPECT_STREQ(video->vcodec, "");
  EXPECT_EQ(video->channels, 0);  // the element ended at /ASSET

  // Rates already known are kept.
  FileXML xml;
  // The text begins inside the element, because read expects the ASSET tag to have been taken
  // already.
  xml.read_from_string("<AUDIO RATE=\"22050\"></AUDIO><VIDEO FRAMERATE=\"50\"></VIDEO></ASSET>");
  AssetRef preset(new Asset("/p.mov"));
  // Both rates are set before reading and differ from those in the text, so a reader that
  // overwrote them would be caught.
  preset->sample_rate = 48000;
  preset->frame_rate = 25;
  preset->read(&xml, 1);
  EXPECT_EQ(preset->sample_rate, 48000);
  EXPECT_EQ(preset->frame_rate, 25);

  // A FORMAT without TYPE gives the unknown format; no SRC is the caller's
  // concern, an unterminated element ends at the end of the text.
  AssetRef bare(read_asset_string("<ASSET SRC=\"/b\"><FORMAT USE_HEADER=\"0\">"));
  // USE_HEADER is still taken from a FORMAT that has no TYPE.
  EXPECT_EQ(bare->format, FILE_UNKNOWN);
  EXPECT_EQ(bare->use_header, 0);
}

TEST(Asset, CopiesKeepEveryField) {
  AssetRef a(new_movie("/media/a.mov"));
  // The two similar fields get different values, neither of them the default 64, so a copy that
  // mixed them up or skipped one would fail.
  a->theora_keyframe_frequency = 12;
  a->theora_force_keyframe_frequency = 34;
  a->aspect_ratio = 1.777;
  a->use_pipe = 1;
  strcpy(a->pipe, "encoder %");
  strcpy(a->folder, "Other");
  a->index_status = INDEX_STATUS_READY;
  a->index_zoom = 512;
  // The arrays have to exist before the offsets and sizes are filled in; a new asset has none. Two
  // entries match the movie's two channels.
  a->allocate_index_arrays(2);
  a->index_offsets[1] = 100;
  a->index_sizes[0] = a->index_sizes[1] = 100;

  AssetRef copy(new Asset(*a));
  EXPECT_TRUE(*copy == *a);
  EXPECT_STREQ(copy->folder, "Other");
  // An id belongs to one object, so the copy gets its own although everything that describes the
  // media is equal.
  EXPECT_NE(copy->id, a->id);
  EXPECT_EQ(copy->theora_keyframe_frequency, 12);
  EXPECT_EQ(copy->theora_force_keyframe_frequency, 34);
  EXPECT_EQ(copy->aspect_ratio, 1.777);
  EXPECT_STREQ(copy->pipe, "encoder %");
  EXPECT_EQ(copy->index_status, INDEX_STATUS_READY);
  EXPECT_EQ(copy->get_index_offset(1), 100);
  // Same values but a different address: the copy has arrays of its own, so destroying or changing
  // one asset leaves the other's index intact.
  EXPECT_NE(copy->index_offsets, a->index_offsets);
  // The copy isn't linked into any list; its place among other assets is not part of what is
  // copied.
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->owner, nullptr);

  // copy_format leaves the location and, without do_index, the index alone.
  AssetRef other(new Asset("/media/b.mov"));
  other->copy_format(a.asset, 0);
  EXPECT_STREQ(other->path, "/media/b.mov");
  EXPECT_STREQ(other->folder, "Media");
  EXPECT_EQ(other->index_status, INDEX_STATUS_UNTESTED);
  // Encoder parameters do travel with the format, even though equality ignores them.
  EXPECT_EQ(other->theora_force_keyframe_frequency, 34);
  EXPECT_TRUE(other->equivalent(*a, 1, 1) == 0);  // paths differ
}

TEST(Asset, Equivalence) {
  // Each case changes one thing in the second of two equal assets and says when the difference
  // counts: when audio is compared, when video is compared, or regardless of both. The lambdas
  // capture nothing, so they convert to plain function pointers.
  struct Case {
    const char *what;
    void (*change)(Asset *);
    int audio_differs;
    int video_differs;
    int always_differs;
  } cases[] = {
      {"path case", [](Asset *a) { strcpy(a->path, "/MEDIA/A.MOV"); }, 0, 0, 1},
      {"format", [](Asset *a) { a->format = FILE_AVI; }, 0, 0, 1},
      {"channels", [](Asset *a) { a->channels = 1; }, 1, 0, 0},
      {"audio codec", [](Asset *a) { strcpy(a->acodec, "ima4"); }, 1, 0, 0},
      {"dither", [](Asset *a) { a->dither = 1; }, 1, 0, 0},
      {"frame rate", [](Asset *a) { a->frame_rate = 25.000001; }, 0, 1, 0},
      {"reel", [](Asset *a) { a->reel_number = 3; }, 0, 1, 0},
      {"timecode format", [](Asset *a) { a->tcformat = 1; }, 0, 1, 0},
      {"lengths are not compared",
       [](Asset *a) {
         // Two assets that differ only here still count as the same, so code that cares about
         // lengths must compare them itself.
         a->audio_length = 1;
         a->video_length = 1;
       },
       0, 0, 0},
      {"nor encoder parameters",
       [](Asset *a) {
         a->jpeg_quality = 1;
         a->aspect_ratio = 2;
       },
       0, 0, 0},
  };
  // For the channels case, equivalent gives 1 with neither track compared, 0 with audio, 1 with
  // video, and the operator reports a difference because it looks at both. New assets are built
  // for every case, so no change carries over.
  for (auto &c : cases) {
    AssetRef a(new_movie("/media/a.mov"));
    AssetRef b(new_movie("/media/a.mov"));
    c.change(b.asset);
    EXPECT_EQ(a->equivalent(*b, 0, 0), !c.always_differs) << c.what;
    EXPECT_EQ(a->equivalent(*b, 1, 0), !c.always_differs && !c.audio_differs) << c.what;
    EXPECT_EQ(a->equivalent(*b, 0, 1), !c.always_differs && !c.video_differs) << c.what;
    EXPECT_EQ(*a != *b, c.always_differs || c.audio_differs || c.video_differs) << c.what;
  }
  AssetRef a(new_movie("/media/a.mov"));
  // test_path ignores the case of letters, while equivalent, in the path case above, treats the
  // same kind of change as a different asset.
  EXPECT_EQ(a->test_path("/MEDIA/a.MOV"), 1);
}

TEST(Asset, Queries) {
  AssetRef a(new_movie("/media/a.mov"));
  a->audio_length = 44100;
  a->sample_rate = 44100;
  a->video_length = 31;
  a->frame_rate = 30;
  // Audio lasts 44100 / 44100 = 1 second and video 31 / 30, a little more. With both present the
  // shorter one decides. Switching audio off below leaves the 31 frames.
  EXPECT_EQ(a->total_length_framealigned(30), 1.0);
  a->audio_data = 0;
  EXPECT_DOUBLE_EQ(a->total_length_framealigned(30), 31.0 / 30);
  a->video_data = 0;
  // With neither track there is no length to give and the result is not a number. That needs
  // isnan, because NaN is never equal to anything, itself included.
  EXPECT_TRUE(std::isnan(a->total_length_framealigned(30)));

  struct Case {
    int format;
    const char *acodec;
    int audio;
    int video;
    const char *text;
  } cases[] = {
      {FILE_MOV, "twos", 1, 0, "twos"},  {FILE_AVI, "", 1, 0, nullptr},
      {FILE_AVI, "twos", 0, 1, "yuv2"},  {FILE_MPEG, "twos", 1, 0, nullptr},
      {FILE_MOV, "twos", 0, 0, nullptr},
  };
  for (auto &c : cases) {
    // Both data flags are 0 by now, so the answer rests on the arguments, the format and the codec
    // text. An empty codec gives null rather than empty text, and so does asking for neither
    // track.
    a->format = c.format;
    strcpy(a->acodec, c.acodec);
    const char *text = a->get_compression_text(c.audio, c.video);
    if (c.text)
      EXPECT_STREQ(text, c.text);
    else
      EXPECT_EQ(text, nullptr);
  }

  a->frame_rate = 25;
  // The second argument is the timecode format and the third picks the end: 0 sets tcstart, 1 sets
  // tcend.
  a->set_timecode("01:02:03:04", 2, 0);
  // 3723 seconds at 25 frames give 93075. The last field of the text, 04, adds nothing.
  EXPECT_EQ(a->tcstart, (3600 + 120 + 3) * 25);
  EXPECT_EQ(a->tcformat, 2);
  a->set_timecode("00:00:10", 1, 1);
  EXPECT_EQ(a->tcend, 250);
  // Fields are taken from the left as hours, minutes and seconds, so this is one minute, not one
  // second: 60 * 25 = 1500.
  a->set_timecode("00:01", 1, 1);  // short text: what it holds
  EXPECT_EQ(a->tcend, 1500);

  // No index arrays have been allocated here, and the getters answer 0 for that as well as for a
  // channel number beyond the last.
  EXPECT_EQ(a->get_index_offset(0), 0);
  EXPECT_EQ(a->get_index_size(5), 0);
}

// The index builder's file: a little-endian data offset, the asset's XML
// with its INDEX child, then the data, byte for byte.
TEST(Asset, IndexFileHeaderIsByteExact) {
  vztest::TempDir dir;
  std::string path = dir.file("a.idx");
  AssetRef a(new_movie("/media/a.mov"));
  // Leaves the index file with a VIDEO_OMIT element, so the header is checked with one track of
  // each kind.
  a->video_data = 0;
  a->index_zoom = 256;
  a->index_bytes = 64;
  a->allocate_index_arrays(2);
  a->index_offsets[1] = 32;
  a->index_sizes[0] = a->index_sizes[1] = 32;
  float data[16];
  for (int i = 0; i < 16; i++) data[i] = i * 0.25f;
  a->index_buffer = data;
  a->write_index(path.c_str(), sizeof(data));

  // Written out in full because its length decides the offset at the start of the file. It ends
  // with the newline after the closing tag, and the data follows at once.
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<ASSET SRC=\"/media/a.mov\">\n"
      "<FOLDER>Media</FOLDER>\n"
      "<FORMAT TYPE=\"Movcore\" USE_HEADER=\"1\"></FORMAT>\n"
      "<AUDIO CHANNELS=\"2\" RATE=\"48000\" BITS=\"16\" BYTE_ORDER=\"1\" SIGNED=\"1\" "
      "HEADER=\"0\" DITHER=\"0\" ACODEC=\"twos\" AUDIO_LENGTH=\"96000\"></AUDIO>\n"
      "<VIDEO_OMIT HEIGHT=\"240\" WIDTH=\"320\" LAYERS=\"1\" FRAMERATE=\"25\" VCODEC=\"yuv2\" "
      "VIDEO_LENGTH=\"50\" INTERLACE_AUTOFIX=\"1\" INTERLACE_MODE=\"NOTINTERLACED\" "
      "INTERLACE_FIXMETHOD=\"DO_NOTHING\" REEL_NAME=\"rel0000\" REEL_NUMBER=\"0\" "
      "TCSTART=\"0\" TCEND=\"0\" TCFORMAT=\"0\"></VIDEO_OMIT>\n"
      "<INDEX ZOOM=\"256\" BYTES=\"64\">\n"
      "<OFFSET FLOAT=\"0\"></OFFSET><SIZE FLOAT=\"32\"></SIZE>"
      "<OFFSET FLOAT=\"32\"></OFFSET><SIZE FLOAT=\"32\"></SIZE>\n"
      "</INDEX>\n"
      "</ASSET>\n";
  // Counted from the start of the file, so it includes the 8 bytes that the offset itself takes.
  const uint64_t offset = 8 + xml.size();
  std::string expected;
  // Lowest byte first, whatever the order on the machine. An offset of 1000, hex 3e8, would give
  // e8, 03 and six zero bytes.
  for (int i = 0; i < 8; i++) expected += (char)(offset >> (8 * i));
  expected += xml;
  expected.append((const char *)data, sizeof(data));

  std::string file;
  ASSERT_TRUE(vztest::read_file(path, file));
  EXPECT_EQ(file, expected);

  // The offset as an outside dump shows it.
  if (vztest::have_program("xxd")) {
    std::string hex;
    // Prints the first 8 bytes as plain hex, so the byte order is confirmed by something other
    // than this test's own arithmetic.
    ASSERT_EQ(vztest::run_command("xxd -p -l 8 " + vztest::shell_quote(path), &hex), 0);
    char want[32];
    // Two bytes are spelled out and six are fixed as zero, which holds as long as the header stays
    // below 65536 bytes.
    snprintf(want, sizeof(want), "%02x%02x000000000000\n", (unsigned)(offset & 0xff),
             (unsigned)(offset >> 8));
    EXPECT_EQ(hex, want);
  }

  // Ready for the next reader to read it back.
  EXPECT_EQ(a->index_status, INDEX_STATUS_UNTESTED);
  // The finished index covers the whole audio length, from 0 to 96000.
  EXPECT_EQ(a->index_end, 96000);
  EXPECT_EQ(a->index_start, 0);
  EXPECT_EQ(a->old_index_end, 0);

  // What the index reader does: the XML up to the offset, parsed.
  AssetRef back(read_asset_string(file.substr(8, offset - 8)));
  EXPECT_EQ(back->index_zoom, 256);
  EXPECT_EQ(back->index_bytes, 64);
  EXPECT_EQ(back->get_index_offset(1), 32);
  EXPECT_EQ(back->get_index_size(0), 32);

  // The INDEX child belongs to index files with a ready index only.
  a->index_status = INDEX_STATUS_READY;
  // Two conditions guard the INDEX child and each is tested alone: here the index is ready but not
  // asked for, and below it is asked for but not ready.
  EXPECT_EQ(asset_xml(a.asset, 0, "").find("INDEX"), std::string::npos);
  a->index_status = INDEX_STATUS_UNTESTED;
  EXPECT_EQ(asset_xml(a.asset, 1, "").find("INDEX"), std::string::npos);

  // The target directory doesn't exist, so the file can't be opened. The failure is told by a
  // message on standard output, and the index must not end up marked as ready.
  testing::internal::CaptureStdout();
  a->write_index(dir.file("no/such/a.idx").c_str(), 0);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "Asset::write_index Couldn't write index file " + dir.file("no/such/a.idx") + " to disk.\n");
  EXPECT_EQ(a->index_status, INDEX_STATUS_UNTESTED);
}

// CHANNELS comes from the file: a broken count must not size memory or let
// the offsets run past their arrays.
TEST(Asset, BrokenIndexChannelCounts) {
  // A negative count, none, fewer than the four OFFSET tags that follow, and one far too large to
  // allocate for.
  const char *counts[] = {"-5", "0", "3", "2000000000"};
  for (const char *count : counts) {
    // AUDIO comes before INDEX because the channel count sizes the arrays that the offsets are
    // stored in.
    std::string text = std::string("<ASSET SRC=\"/a\"><AUDIO CHANNELS=\"") + count +
                       "\"></AUDIO><INDEX ZOOM=\"2\">"
                       "<OFFSET FLOAT=\"1\"></OFFSET><OFFSET FLOAT=\"2\"></OFFSET>"
                       "<OFFSET FLOAT=\"3\"></OFFSET><OFFSET FLOAT=\"4\"></OFFSET>"
                       "<SIZE FLOAT=\"9\"></SIZE></INDEX></ASSET>";
    AssetRef a(read_asset_string(text));
    int channels = atoi(count);
    // The count is held between 0 and ASSET_MAX_CHANNELS. For -5 that is 0. For 3 it stays 3, so
    // the offsets are 1, 2, 3 and the fourth tag is dropped.
    int expected = channels < 0 ? 0 : channels > ASSET_MAX_CHANNELS ? ASSET_MAX_CHANNELS : channels;
    EXPECT_EQ(a->channels, expected) << count;
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(a->get_index_offset(i), i < expected ? i + 1 : 0) << count << " " << i;
    // A negative channel number must also give 0 and not reach in front of the array.
    EXPECT_EQ(a->get_index_offset(-1), 0) << count;
    EXPECT_EQ(a->get_index_size(0), expected ? 9 : 0) << count;
    // The text has just one SIZE, so later channels must read as 0, which they do only if the
    // arrays start out cleared.
    EXPECT_EQ(a->get_index_size(1), 0) << count;
    // Writing it again stays within the arrays.
    a->index_status = INDEX_STATUS_READY;
    std::string again = asset_xml(a.asset, 1, "");
    EXPECT_NE(again.find("<INDEX ZOOM=\"2\""), std::string::npos) << count;
  }
}

// Every key an asset keeps in the defaults file, in the order it writes them.
const std::vector<std::string> all_defaults_keys = {"PATH",
                                                    "FORMAT",
                                                    "AUDIO",
                                                    "VIDEO",
                                                    "AUDIO_CODEC",
                                                    "VIDEO_CODEC",
                                                    "AMPEG_BITRATE",
                                                    "AMPEG_DERIVATIVE",
                                                    "VORBIS_VBR",
                                                    "VORBIS_MIN_BITRATE",
                                                    "VORBIS_BITRATE",
                                                    "VORBIS_MAX_BITRATE",
                                                    "THEORA_FIX_BITRATE",
                                                    "THEORA_BITRATE",
                                                    "THEORA_QUALITY",
                                                    "THEORA_SHARPNESS",
                                                    "THEORA_KEYFRAME_FREQUENCY",
                                                    "THEORA_FORCE_KEYFRAME_FEQUENCY",
                                                    "MP3_BITRATE",
                                                    "MP4A_BITRATE",
                                                    "MP4A_QUANTQUAL",
                                                    "JPEG_QUALITY",
                                                    "ASPECT_RATIO",
                                                    "VMPEG_IFRAME_DISTANCE",
                                                    "VMPEG_PFRAME_DISTANCE",
                                                    "VMPEG_PROGRESSIVE",
                                                    "VMPEG_DENOISE",
                                                    "VMPEG_BITRATE",
                                                    "VMPEG_DERIVATIVE",
                                                    "VMPEG_QUANTIZATION",
                                                    "VMPEG_CMODEL",
                                                    "VMPEG_FIX_BITRATE",
                                                    "VMPEG_SEQ_CODES",
                                                    "VMPEG_PRESET",
                                                    "VMPEG_FIELD_ORDER",
                                                    "H264_BITRATE",
                                                    "H264_QUANTIZER",
                                                    "H264_FIX_BITRATE",
                                                    "DIVX_BITRATE",
                                                    "DIVX_RC_PERIOD",
                                                    "DIVX_RC_REACTION_RATIO",
                                                    "DIVX_RC_REACTION_PERIOD",
                                                    "DIVX_MAX_KEY_INTERVAL",
                                                    "DIVX_MAX_QUANTIZER",
                                                    "DIVX_MIN_QUANTIZER",
                                                    "DIVX_QUANTIZER",
                                                    "DIVX_QUALITY",
                                                    "DIVX_FIX_BITRATE",
                                                    "DIVX_USE_DEBLOCKING",
                                                    "MS_BITRATE",
                                                    "MS_BITRATE_TOLERANCE",
                                                    "MS_INTERLACED",
                                                    "MS_QUANTIZATION",
                                                    "MS_GOP_SIZE",
                                                    "MS_FIX_BITRATE",
                                                    "AC3_BITRATE",
                                                    "PNG_USE_ALPHA",
                                                    "EXR_USE_ALPHA",
                                                    "EXR_COMPRESSION",
                                                    "TIFF_CMODEL",
                                                    "TIFF_COMPRESSION",
                                                    "FORMAT_YUV_USE_PIPE",
                                                    "FORMAT_YUV_PIPE",
                                                    "BITS",
                                                    "DITHER",
                                                    "SIGNED",
                                                    "BYTE_ORDER",
                                                    "REEL_NAME",
                                                    "REEL_NUMBER",
                                                    "TCSTART",
                                                    "TCEND",
                                                    "TCFORMAT"};

// Returns the keys in the order the table holds them, so comparing the result also checks the
// order in which save_defaults added them.
std::vector<std::string> keys_of(GX_Hash &defaults) {
  std::vector<std::string> keys;
  for (int i = 0; i < defaults.total; i++) keys.push_back(defaults.keys[i]);
  return keys;
}

TEST(Asset, DefaultsKeysInOrder) {
  AssetRef a(new_movie("/media/a.mov"));
  GX_Hash all;
  // A null prefix means that the keys get nothing in front.
  a->save_defaults(&all, nullptr, 1, 1, 1, 1, 1);
  // Keys are matched as exact text, so renaming one, even in its spelling, would lose that setting
  // from defaults files already saved.
  EXPECT_EQ(keys_of(all), all_defaults_keys);

  // Without the flags: the path, the reel and the timecode only.
  GX_Hash few;
  a->save_defaults(&few, "RENDER_", 0, 0, 0, 0, 0);
  EXPECT_EQ(keys_of(few),
            (std::vector<std::string>{"RENDER_PATH", "RENDER_REEL_NAME", "RENDER_REEL_NUMBER",
                                      "RENDER_TCSTART", "RENDER_TCEND", "RENDER_TCFORMAT"}));
}

// Saved under a prefix into a defaults file on disk and loaded into a new
// asset, everything comes back, relative paths and odd texts included.
TEST(Asset, RoundTripsThroughTheDefaultsFile) {
  vztest::TempDir dir;
  std::string rc = dir.file("Vizavuv_rc");
  const char *paths[] = {"/media/a.mov", "relative/clip.mov", "clip.mov", "/a b/100% \"x\".mov"};
  for (const char *path : paths) {
    AssetRef a(new_movie(path));
    // Needs more than 32 bits, so the value is lost if any step on the way to disk and back
    // narrows it.
    a->tcstart = 5000000000LL;
    // A repeating fraction that is compared below without tolerance, so the saved text has to hold
    // enough digits to give the same number again.
    a->aspect_ratio = 16.0 / 9.0;
    a->theora_force_keyframe_frequency = 7;
    a->h264_quantizer = 33;
    strcpy(a->pipe, "mpeg2enc -f 3 -o %");
    a->use_pipe = 1;
    {
      // The block ends this table before the next one opens the same file, so what is loaded below
      // can come only from disk.
      GX_Hash defaults(rc.c_str());
      a->save_defaults(&defaults, "BATCHRENDER_", 1, 1, 1, 1, 1);
      ASSERT_EQ(defaults.save(), 0);
    }
    GX_Hash defaults(rc.c_str());
    defaults.load();
    AssetRef b(new Asset);
    b->load_defaults(&defaults, "BATCHRENDER_", 1, 1, 1, 1, 1);
    EXPECT_STREQ(b->path, path);
    EXPECT_EQ(b->format, FILE_MOV);
    EXPECT_EQ(b->tcstart, 5000000000LL);
    EXPECT_EQ(b->aspect_ratio, 16.0 / 9.0);
    EXPECT_EQ(b->theora_force_keyframe_frequency, 7);
    // Its neighbour was set to 7. That this one still has the default 64 shows that the two
    // similar keys don't overwrite each other.
    EXPECT_EQ(b->theora_keyframe_frequency, 64);
    EXPECT_STREQ(b->pipe, "mpeg2enc -f 3 -o %");
    // Loading settles the interlace handling.
    EXPECT_EQ(b->interlace_autofix, 1);
    // The movie was saved as NOTINTERLACED, but no interlace setting is among the keys, so loading
    // has nothing to restore and sets these fields itself.
    EXPECT_EQ(b->interlace_mode, GX_ILACE_UNKNOWN);
    EXPECT_EQ(b->interlace_fixmethod, GX_ILACEFIX_SHIFT_UPONE);
    // Saved again, the same pairs.
    GX_Hash again;
    b->save_defaults(&again, "BATCHRENDER_", 1, 1, 1, 1, 1);
    char *first = nullptr;
    char *second = nullptr;
    // save_string allocates the text and the caller frees it with delete[], as below. The pointers
    // start as null because the function sets them.
    defaults.save_string(first);
    again.save_string(second);
    EXPECT_STREQ(first, second) << path;
    delete[] first;
    delete[] second;
  }
}

// The text written without a table is the text of a table saved from an
// empty one, for every switch and for values at the ends of their types.
TEST(Asset, DefaultsTextIsTheTableText) {
  AssetRef plain(new_movie("/media/a.mov"));
  AssetRef odd(new_movie("/a b/100% \"x\".mov"));
  odd->tcstart = -5000000000LL;
  odd->tcend = INT64_MAX;
  // Negative, huge and fractional values, the ends of the integer types, an empty codec and a pipe
  // with brackets: each could be formatted differently by two separate writers.
  odd->aspect_ratio = -1e30f;
  odd->frame_rate = 29.97;
  odd->ampeg_bitrate = INT_MIN;
  odd->divx_quality = INT_MAX;
  odd->interlace_mode = GX_ILACE_TOP_FIELD_FIRST;
  odd->use_pipe = 1;
  strcpy(odd->pipe, "enc <in> & out");
  strcpy(odd->acodec, "");
  AssetRef cleared(new Asset);
  for (Asset *a : {plain.asset, odd.asset, cleared.asset}) {
    for (const char *prefix : {"", "BATCHRENDER_"}) {
      // Runs through all 32 combinations of the five switches, one bit each. The value 5, binary
      // 00101, switches on the first and third.
      for (int flags = 0; flags < 32; flags++) {
        int f[5];
        for (int i = 0; i < 5; i++) f[i] = (flags >> i) & 1;
        GX_Hash table;
        a->save_defaults(&table, prefix, f[0], f[1], f[2], f[3], f[4]);
        char *expected = nullptr;
        table.save_string(expected);
        // Text already in the string must survive, since save_defaults_text adds to the end and
        // doesn't replace.
        std::string text = "before\n";
        a->save_defaults_text(text, prefix, f[0], f[1], f[2], f[3], f[4]);
        EXPECT_EQ(text, std::string("before\n") + expected) << a->path << " " << flags;
        delete[] expected;
      }
    }
  }
}

// An asset loads the same from the lines of a defaults text read in place
// as from a table read from that text: saved texts, and texts reordered,
// repeated, cut or holding values that are not numbers.
TEST(Asset, DefaultsLinesLoadAsATableOfTheSameText) {
  AssetRef plain(new_movie("/media/a.mov"));
  AssetRef odd(new_movie("/a b/x.mov"));
  odd->tcend = INT64_MAX;
  odd->aspect_ratio = -1e30f;
  odd->frame_rate = 29.97;
  odd->divx_quality = INT_MAX;
  odd->use_pipe = 1;
  strcpy(odd->pipe, "enc <in> & out");
  strcpy(odd->acodec, "");
  std::string plain_text, odd_text;
  plain->save_defaults_text(plain_text, "", 1, 1, 1, 1, 1);
  odd->save_defaults_text(odd_text, "", 1, 1, 1, 1, 1);
  std::vector<std::string> lines;
  // Splits into lines that keep their newline, so they can be joined again in any order. The text
  // "A 1\nB 2\n" gives "A 1\n" and "B 2\n"; a tail without a newline would be dropped.
  for (size_t at = 0, end; (end = odd_text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(odd_text.substr(at, end + 1 - at));
  std::string reversed, junk;
  // The index is unsigned, so the test comes before the decrement. Three lines are visited as 2,
  // 1, 0, and an empty list not at all.
  for (size_t i = lines.size(); i-- > 0;) reversed += lines[i];
  for (size_t i = 0; i < lines.size(); i++)
    junk += lines[i].substr(0, lines[i].find(' ')) + (i % 3   ? " 99999999999999999999\n"
                                                      : i % 2 ? " -\n"
                                                              : " 12abc\n");
  // The joined texts hold keys twice, so both loaders must agree on which one counts. The halved
  // text may stop in the middle of a line, and the last one has a key without a value.
  const std::string texts[] = {plain_text,
                               odd_text,
                               reversed,
                               odd_text + plain_text,
                               odd_text.substr(0, odd_text.size() / 2),
                               junk + plain_text,
                               "",
                               "VIDEO_CODEC mjpa\nAUDIO_CODEC\nFORMAT 3\n"};
  for (const std::string &text : texts) {
    // None of the switches, only the second, and all five.
    for (int flags : {0, 2, 31}) {
      int f[5];
      for (int i = 0; i < 5; i++) f[i] = (flags >> i) & 1;
      // Both start from the same movie, so a field that loading leaves alone is equal on both
      // sides and only a difference in loading can show.
      AssetRef from_table(new_movie("/base.mov")), from_lines(new_movie("/base.mov"));
      GX_Hash table;
      table.load_string(text.c_str());
      from_table->load_defaults(&table, "", f[0], f[1], f[2], f[3], f[4]);
      // Works on the text where it lies, so the text has to stay alive and unchanged until
      // load_defaults is done.
      DefaultsLines in_place;
      in_place.load(text.c_str());
      from_lines->load_defaults(&in_place, "", f[0], f[1], f[2], f[3], f[4]);
      std::string expected, got;
      // Every switch is on here, whatever was loaded, so the comparison also covers keys that
      // should have been left alone.
      from_table->save_defaults_text(expected, "", 1, 1, 1, 1, 1);
      from_lines->save_defaults_text(got, "", 1, 1, 1, 1, 1);
      EXPECT_EQ(expected, got) << flags << "\n" << text.substr(0, 200);
      // The XML adds what the defaults keys don't hold, such as the interlace settings, the rates
      // and the frame size.
      EXPECT_EQ(asset_xml(from_table.asset, 0, ""), asset_xml(from_lines.asset, 0, ""));
    }
  }
}

TEST(Asset, LoadDefaultsHonoursItsFlags) {
  GX_Hash empty;
  AssetRef a(new_movie("/keep.mov"));
  // Differs from the 16 that loading falls back on, which shows that a missing BITS key brings a
  // fixed default and doesn't keep the asset's value. The path and format do keep theirs.
  a->bits = 24;
  a->audio_data = 0;
  a->jpeg_quality = 55;
  // Only the third switch is off, and jpeg_quality stays at 55.
  a->load_defaults(&empty, "RECORD_", 1, 1, 0, 1, 1);
  EXPECT_STREQ(a->path, "/keep.mov");
  EXPECT_EQ(a->format, FILE_MOV);
  EXPECT_EQ(a->audio_data, 1);  // missing data flags default to on
  EXPECT_EQ(a->bits, 16);
  EXPECT_EQ(a->jpeg_quality, 55);

  GX_Hash defaults;
  defaults.update("RECORD_PATH", "/other.mov");
  defaults.update("RECORD_BITS", 8);
  // With all switches off even keys that are present are ignored. Saving is different: it writes
  // the path with every switch off.
  a->load_defaults(&defaults, "RECORD_", 0, 0, 0, 0, 0);
  EXPECT_STREQ(a->path, "/keep.mov");
  EXPECT_EQ(a->bits, 16);
}

// Every key of the asset's field list under a prefix, every attribute of its
// FORMAT, AUDIO and VIDEO elements, and every field in a copy of the format.
struct AssetFields {
  using Object = Asset;
  // Each call makes a new asset that the caller must give back through destroy.
  static Asset *fresh() { return new Asset("/media/fresh.mov"); }
  static void destroy(Asset *a) { Garbage::delete_object(a); }
  // A template, so a visitor of any type can be run over the one field list in asset_fields.
  template <class V>
  static void walk(Asset *a, V &v) {
    asset_fields(a, v);
  }
  // Nothing needs adjusting before two assets are compared.
  static void normalize(Asset *) {}
  // Must be the same text that save_defaults and load_defaults pass below, or the expected keys
  // would not be found.
  static std::string prefix() { return "P_"; }
  static void save_defaults(Asset *a, GX_Hash *d) { a->save_defaults(d, "P_", 1, 1, 1, 1, 1); }
  static void load_defaults(Asset *a, GX_Hash *d) { a->load_defaults(d, "P_", 1, 1, 1, 1, 1); }
  // AUDIO and VIDEO each have a second title, used when their data flag is 0, so an attribute may
  // turn up under either name.
  static std::vector<std::string> titles(Asset *, int element) {
    if (element == ASSET_FORMAT_ELEMENT) return {"FORMAT"};
    if (element == ASSET_AUDIO_ELEMENT) return {"AUDIO", "AUDIO_OMIT"};
    return {"VIDEO", "VIDEO_OMIT"};
  }
  // The element number isn't needed: write puts out the whole asset, with all three elements in
  // it.
  static void save_element(Asset *a, int, FileXML &xml) { a->write(&xml, 0, ""); }
  static void load_element(Asset *a, int, FileXML &xml) {
    // Takes the ASSET tag first, because read begins with the children. The ASSERT leaves this
    // function on failure, which is allowed only in a function returning void.
    ASSERT_EQ(xml.read_tag(), 0);
    a->read(&xml, 0);
  }
  // The 0 leaves the index out, and the path and folder are not part of the format, so only format
  // fields are expected to match.
  static void copy(Asset *to, Asset *from) { to->copy_format(from, 0); }
};

// The keys come from walk, so this test follows the field list in asset_fields and not the
// written-out list of names above.
TEST(AssetFields, EveryKeyRoundTripsThroughTheDefaultsFile) {
  vztest::expect_defaults_round_trip_every_key<AssetFields>();
}

// Goes through save_element and load_element, so each attribute passes through real XML text.
TEST(AssetFields, EveryAttributeRoundTripsThroughItsElement) {
  vztest::expect_xml_round_trip_every_attribute<AssetFields>();
}

// Uses copy, so a field that is in the list but left out of copy_format makes this fail.
TEST(AssetFields, CopiesOfTheFormatTakeEveryField) {
  vztest::expect_copy_takes_every_field<AssetFields>();
}

}  // namespace
