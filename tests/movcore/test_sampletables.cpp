// Sample tables: growth while writing, what is written, reading tables
// made elsewhere, and the lookups over them (indexed and walked).
#include <array>
#include <cstring>
#include <random>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// A track record whose tables the test fills directly.
struct Track {
  Track()
  {
    memset(&trak, 0, sizeof(trak));
    quicktime_trak_init(&trak);
  }
  ~Track() { quicktime_trak_delete(&trak); }
  quicktime_stbl_t &stbl() { return trak.mdia.minf.stbl; }
  // Each row is {first chunk, samples per chunk} and holds until the chunk named by the next row.
  // The rows are copied in as given instead of going through quicktime_update_stsc, so a test can
  // start at any chunk, leave gaps or put rows out of order.
  void set_stsc(const std::vector<std::array<int, 2>> &rows)
  {
    quicktime_stsc_delete(&stbl().stsc);
    // The spare row keeps the request above zero bytes for an empty list and is not counted in the
    // totals below. The track's destructor hands the table back to the library, hence calloc and
    // not new.
    stbl().stsc.table =
        (quicktime_stsc_table_t *)calloc(rows.size() + 1, sizeof(quicktime_stsc_table_t));
    for(size_t i = 0; i < rows.size(); i++) {
      stbl().stsc.table[i].chunk = rows[i][0];
      stbl().stsc.table[i].samples = rows[i][1];
      stbl().stsc.table[i].id = 1;
    }
    stbl().stsc.total_entries = stbl().stsc.entries_allocated = (int)rows.size();
    // The rows were stored behind the library's back, so the edit has to be counted by hand for
    // lookups that keep an index over the table.
    stbl().stsc.changes++;
  }
  // Sizes are numbered from sample 0. The constant sample_size must be 0 when this is called,
  // because quicktime_update_stsz adds no rows to a table with a constant size.
  void set_sizes(const std::vector<int64_t> &sizes)
  {
    quicktime_stsz_delete(&stbl().stsz);
    for(size_t i = 0; i < sizes.size(); i++) quicktime_update_stsz(&stbl().stsz, i, sizes[i]);
  }
  // Chunks are numbered from 1, so offsets[0] becomes the offset of chunk 1 and is stored in row
  // 0.
  void set_offsets(const std::vector<int64_t> &offsets)
  {
    quicktime_stco_delete(&stbl().stco);
    for(size_t i = 0; i < offsets.size(); i++)
      quicktime_update_stco(&stbl().stco, i + 1, offsets[i]);
  }
  quicktime_trak_t trak;
};

TEST(SampleTables, GrowWhileWriting)
{
  quicktime_stco_t stco;
  quicktime_stco_init(&stco);
  quicktime_stco_init_common(nullptr, &stco);
  EXPECT_EQ(stco.entries_allocated, 2048);
  quicktime_update_stco(&stco, 1, 16);
  EXPECT_EQ(stco.entries_allocated, 2048);
  quicktime_update_stco(&stco, 2049, 99);
  // Growth goes to twice the chunk asked for: 2 * 2049 = 4098. Chunk 2048 would still have fitted
  // the first allocation.
  EXPECT_EQ(stco.entries_allocated, 4098);
  EXPECT_EQ(stco.total_entries, 2049);
  EXPECT_EQ(stco.table[2048].offset, 99);
  // Chunks 2 to 2048 were skipped over, and their rows must read as zero and not as leftover
  // memory.
  EXPECT_EQ(stco.table[1000].offset, 0);
  CaptureOutput capture;
  // Chunk 0 would land in row -1. It is reported and the table keeps its 2049 entries.
  quicktime_update_stco(&stco, 0, 5);
  EXPECT_NE(capture.finish().find("quicktime_update_stco chunk must start at 1. chunk=0"),
            std::string::npos);
  EXPECT_EQ(stco.total_entries, 2049);
  quicktime_stco_delete(&stco);

  quicktime_stsz_t stsz;
  quicktime_stsz_init(&stsz);
  quicktime_update_stsz(&stsz, 0, 10);
  EXPECT_EQ(stsz.entries_allocated, 1);
  quicktime_update_stsz(&stsz, 5, 60);
  // Sample 5 needs six rows and gets 2 * 5 = 10. Sample 0 cannot be doubled that way, yet it got
  // one row above.
  EXPECT_EQ(stsz.entries_allocated, 10);
  EXPECT_EQ(stsz.total_entries, 6);
  EXPECT_EQ(stsz.table[3].size, 0);
  quicktime_stsz_delete(&stsz);
  // A constant size takes no rows.
  stsz.sample_size = 4;
  quicktime_update_stsz(&stsz, 3, 9);
  EXPECT_EQ(stsz.total_entries, 0);

  quicktime_stts_t stts;
  quicktime_stts_init(&stts);
  quicktime_stts_init_audio(nullptr, &stts, 48000);
  // Equal neighbours share a run, so the three packets of 1024 become one row with count 3, and
  // 512 opens a second row.
  for(int d : {1024, 1024, 1024, 512}) quicktime_stts_append_audio(nullptr, &stts, d);
  ASSERT_EQ(stts.total_entries, 2);
  EXPECT_EQ(stts.vbr_table, 1);
  EXPECT_EQ(stts.table[0].count, 3);
  EXPECT_EQ(stts.table[0].duration, 1024);
  EXPECT_EQ(stts.table[1].count, 1);
  EXPECT_EQ(stts.table[1].duration, 512);
  // The total counts packets, 3 + 1 = 4, and not their time, which would be 3 * 1024 + 512 = 3584.
  // The round trip test relies on this to number its chunks.
  EXPECT_EQ(quicktime_stts_total_samples(nullptr, &stts), 4);
  quicktime_stts_delete(&stts);
}

TEST(SampleTables, EmptyVideoTrackTables)
{
  vztest::TempDir dir;
  std::string path = dir.file("empty.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_trak_t *trak = quicktime_add_trak(file);
  quicktime_trak_init_video(file, trak, 8, 8, 30, "raw ");
  quicktime_close(file);
  Bytes data;
  vztest::read_file(path, data);
  Atom stbl = find_atom(data, "moov/trak/mdia/minf/stbl");
  EXPECT_EQ(child_types(data, stbl),
            (std::vector<std::string>{"stsd", "stts", "stsc", "stsz", "co64"}));
  Atom stts = find_atom(data, "moov/trak/mdia/minf/stbl/stts");
  // The duration row is kept even without frames, with a count of 0, so the frame rate is still on
  // record.
  EXPECT_EQ(be32(data, stts.body + 4), 1u);
  EXPECT_EQ(be32(data, stts.body + 8), 0u);
  EXPECT_EQ(be32(data, stts.body + 12), 20u);  // 600 / 30
  // No chunks, so no sample-to-chunk rows: a row naming chunk 1 of a track
  // without chunks makes other readers refuse the movie.
  Atom stsc = find_atom(data, "moov/trak/mdia/minf/stbl/stsc");
  // An atom without rows is 16 bytes: 8 of size and type, 4 of version and flags, and 4 of row
  // count.
  EXPECT_EQ(stsc.size, 16u);
  EXPECT_EQ(be32(data, stsc.body + 4), 0u);
}

TEST(SampleTables, SampleToChunkRowsAreCompacted)
{
  vztest::TempDir dir;
  std::string path = dir.file("stsc.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_trak_t *trak = quicktime_add_trak(file);
  quicktime_trak_init_audio(file, trak, 1, 8000, 8, "raw ");
  // Chunks 1 and 2 hold 10 samples, 3 and 4 hold 5, and chunk 5 holds 10 again. A row lasts until
  // the next one starts, so rows are needed at chunks 1, 3 and 5. The last 10 cannot be folded
  // into the first row, because 5 stands between them.
  int samples[] = {10, 10, 5, 5, 10};
  for(int chunk = 1; chunk <= 5; chunk++) {
    quicktime_update_stsc(&trak->mdia.minf.stbl.stsc, chunk, samples[chunk - 1]);
    quicktime_update_stco(&trak->mdia.minf.stbl.stco, chunk, 16);
  }
  quicktime_close(file);
  Bytes data;
  vztest::read_file(path, data);
  Atom stsc = find_atom(data, "moov/trak/mdia/minf/stbl/stsc");
  ASSERT_EQ(be32(data, stsc.body + 4), 3u);
  uint32_t expected[3][3] = {{1, 10, 1}, {3, 5, 1}, {5, 10, 1}};
  for(int r = 0; r < 3; r++)
    for(int c = 0; c < 3; c++)
      EXPECT_EQ(be32(data, stsc.body + 8 + r * 12 + c * 4), expected[r][c]);
}

TEST(SampleTables, ChunkOffsetsKeepSixtyFourBits)
{
  vztest::TempDir dir;
  std::string path = dir.file("offsets.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_trak_t *trak = quicktime_add_trak(file);
  quicktime_trak_init_video(file, trak, 8, 8, 25, "raw ");
  // The low 32 bits of the second offset are 16, the same as the first offset, and those of the
  // third are 0. A writer or reader that drops the high half therefore gives wrong values for
  // both.
  int64_t offsets[] = {16, 0x100000010LL, 0x7fffffff00000000LL};
  for(int i = 0; i < 3; i++) {
    quicktime_update_stco(&trak->mdia.minf.stbl.stco, i + 1, offsets[i]);
    quicktime_update_stsz(&trak->mdia.minf.stbl.stsz, i, 1);
    quicktime_update_stsc(&trak->mdia.minf.stbl.stsc, i + 1, 1);
  }
  quicktime_close(file);
  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_stco_t *stco = &file->moov.trak[0]->mdia.minf.stbl.stco;
  ASSERT_EQ(stco->total_entries, 3);
  for(int i = 0; i < 3; i++) EXPECT_EQ(stco->table[i].offset, offsets[i]);
  quicktime_close(file);

  // 32-bit offsets above 2 GiB are unsigned.
  Bytes body{0, 0, 0, 0};
  put32(body, 2);
  put32(body, 0x80000000u);
  put32(body, 0xfffffff0u);
  Bytes stco_atom = atom("stco", body);
  BytesFile f(dir, stco_atom);
  quicktime_atom_t a;
  quicktime_atom_read_header(&f.file, &a);
  quicktime_stco_t read;
  quicktime_stco_init(&read);
  ASSERT_EQ(quicktime_read_stco(&f.file, &read, &a), 0);
  // Read as signed numbers, the two offsets would come out as -2147483648 and -16.
  EXPECT_EQ(read.table[0].offset, 0x80000000LL);
  EXPECT_EQ(read.table[1].offset, 0xfffffff0LL);
  quicktime_stco_delete(&read);
}

// The plain sample-by-sample walk over a time-to-sample table.
int64_t time_to_sample_by_sample(const quicktime_stts_t *stts, int64_t *time)
{
  // The variable end is the time at which the current sample stops, and index counts the samples
  // already passed. This slow walk is the reference that the library's quicktime_time_to_sample is
  // compared with.
  int64_t end = 0, index = 0;
  for(int i = 0; i < stts->total_entries; i++) {
    if(stts->table[i].count <= 0) continue;
    for(int j = 0; j < stts->table[i].count; j++) {
      end += stts->table[i].duration;
      // With one run of three samples of 1000, time 2500 passes the ends 1000 and 2000 and stops
      // at 3000. The answer is sample 2, and the time is moved back to its start, 2000. A time
      // equal to an end belongs to the next sample, so 1000 gives sample 1. A negative time stops
      // at the first sample with a positive end.
      if(*time < end) {
        *time = end - stts->table[i].duration;
        return index;
      }
      index++;
    }
  }
  // Past the last sample the answer is that last sample, and the time stays as the caller gave it:
  // 5000 gives sample 2 and still 5000. A table without samples gives 0.
  return index > 0 ? index - 1 : 0;
}

TEST(SampleTables, TimeToSample)
{
  quicktime_stts_t stts;
  quicktime_stts_init(&stts);
  quicktime_stts_init_table(&stts);
  stts.table[0].count = 3;
  stts.table[0].duration = 1000;
  struct Case {
    int64_t time, index, start;
  } cases[] = {{2500, 2, 2000}, {1000, 1, 1000}, {0, 0, 0}, {5000, 2, 5000}, {999, 0, 0}};
  for(const Case &c : cases) {
    int64_t time = c.time;
    EXPECT_EQ(quicktime_time_to_sample(&stts, &time), c.index) << c.time;
    EXPECT_EQ(time, c.start) << c.time;
  }
  quicktime_stts_delete(&stts);

  // Runs of any shape answer as the sample-by-sample walk.
  std::mt19937 random(7);
  // The generator has a fixed seed, so a failing round number names the same table on each run.
  for(int round = 0; round < 300; round++) {
    quicktime_stts_t t;
    quicktime_stts_init(&t);
    t.total_entries = 1 + random() % 5;
    t.table = (quicktime_stts_table_t *)calloc(t.total_entries, sizeof(quicktime_stts_table_t));
    for(int i = 0; i < t.total_entries; i++) {
      // Counts run from -1 to 4, so empty and negative runs occur. Durations run from 0 to 4, and
      // in each fourth round from -2 to 2, which lets the running end time stand still or go
      // backwards.
      t.table[i].count = (int)(random() % 6) - 1;
      t.table[i].duration = (int)(random() % 5) - (round % 4 == 0 ? 2 : 0);
    }
    for(int64_t time = -3; time < 40; time++) {
      // Both functions write the start of the sample back through the pointer, so each needs its
      // own copy. The returned indexes and the adjusted times are then compared separately.
      int64_t a = time, b = time;
      ASSERT_EQ(quicktime_time_to_sample(&t, &a), time_to_sample_by_sample(&t, &b))
          << round << " " << time;
      ASSERT_EQ(a, b) << round << " " << time;
    }
    quicktime_stts_delete(&t);
  }
}

TEST(SampleTables, SampleSize)
{
  Track t;
  t.stbl().stsz.sample_size = 1;
  EXPECT_EQ(quicktime_sample_size(&t.trak, 0), 1);
  EXPECT_EQ(quicktime_sample_size(&t.trak, 123456), 1);
  t.stbl().stsz.sample_size = 0;
  t.set_sizes({100, 200, 300});
  EXPECT_EQ(quicktime_sample_size(&t.trak, 1), 200);
  // The table has rows 0 to 2. An index just past it or below zero answers size 0 instead of
  // reading outside the table.
  EXPECT_EQ(quicktime_sample_size(&t.trak, 3), 0);
  EXPECT_EQ(quicktime_sample_size(&t.trak, -1), 0);
}

TEST(SampleLookups, ChunksOfSamples)
{
  Track t;
  // Chunks 1 to 4 hold 10 samples each, samples 0 to 39, and from chunk 5 on each holds 4. Sample
  // 47 is 7 samples past the start of chunk 5; 7 / 4 = 1 whole chunk further gives chunk 6, which
  // starts at sample 44. A negative sample is answered as the start of chunk 1.
  t.set_stsc({{1, 10}, {5, 4}});
  struct Case {
    int64_t sample, chunk, first;
  } cases[] = {{0, 1, 0}, {39, 4, 30}, {40, 5, 40}, {47, 6, 44}, {-1, 1, 0}};
  for(const Case &c : cases) {
    int64_t first, chunk;
    quicktime_chunk_of_sample(&first, &chunk, &t.trak, c.sample);
    EXPECT_EQ(chunk, c.chunk) << c.sample;
    EXPECT_EQ(first, c.first) << c.sample;
  }
  EXPECT_EQ(quicktime_sample_of_chunk(&t.trak, 6), 44);
  EXPECT_EQ(quicktime_sample_of_chunk(&t.trak, 1), 0);
  EXPECT_EQ(quicktime_chunk_samples(&t.trak, 4), 10);
  // The last row has no end, so chunk 9 is given 4 samples although no row names it.
  EXPECT_EQ(quicktime_chunk_samples(&t.trak, 9), 4);

  Track none;
  // Both results start at 5 to show that the lookup sets them to 0 on an empty table and does not
  // leave them alone.
  int64_t first = 5, chunk = 5;
  quicktime_chunk_of_sample(&first, &chunk, &none.trak, 3);
  EXPECT_EQ(chunk, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(quicktime_chunk_to_offset(nullptr, &none.trak, 3), 16);
}

TEST(SampleLookups, OffsetsOfSamples)
{
  Track t;
  // 16-bit stereo PCM: constant sample size, chunk 3 at 1000.
  quicktime_stsd_init_audio(nullptr, &t.stbl().stsd, 2, 48000, 16, "twos");
  // The constant size is 1 although a stereo frame of 16-bit samples takes 2 * 2 = 4 bytes. The
  // lookups below must take those 4 bytes from the sample description.
  t.stbl().stsz.sample_size = 1;
  t.set_stsc({{1, 10}});
  t.set_offsets({200, 600, 1000});
  // Chunk 3 starts at sample 20, so sample 25 lies 5 frames in: 1000 + 5 * 4 = 1020.
  EXPECT_EQ(quicktime_sample_to_offset(nullptr, &t.trak, 25), 1020);
  EXPECT_EQ(quicktime_sample_to_offset_walk(nullptr, &t.trak, 25), 1020);
  EXPECT_EQ(quicktime_samples_to_bytes(&t.trak, 1000), 4000);
  // A chunk past the end answers the last chunk's offset.
  EXPECT_EQ(quicktime_chunk_to_offset(nullptr, &t.trak, 7), 1000);

  Track v;
  v.set_stsc({{1, 3}});
  v.set_sizes({100, 200, 300});
  v.set_offsets({1000});
  // With sizes that vary, the samples ahead in the same chunk are summed: 1000 + 100 + 200 = 1300.
  EXPECT_EQ(quicktime_sample_to_offset(nullptr, &v.trak, 2), 1300);
  EXPECT_EQ(quicktime_sample_range_size(&v.trak, 0, 3), 600);
  // The end of a range is exclusive and is cut to the table, so 1 to 99 adds 200 + 300 = 500. An
  // empty range, or one starting past the last sample, gives 0.
  EXPECT_EQ(quicktime_sample_range_size(&v.trak, 1, 99), 500);
  EXPECT_EQ(quicktime_sample_range_size(&v.trak, 2, 2), 0);
  EXPECT_EQ(quicktime_sample_range_size(&v.trak, 3, 5), 0);
  // The index follows edits of the tables.
  quicktime_update_stsz(&v.stbl().stsz, 0, 150);
  // The lookup before this one may already have built the index. Sample 0 has grown from 100 to
  // 150, so a stale index would still answer 1300.
  EXPECT_EQ(quicktime_sample_to_offset(nullptr, &v.trak, 2), 1350);
}

// The indexed lookups give exactly what the walks give, on tables of every
// shape, well formed or not.
TEST(SampleLookups, IndexAgreesWithWalk)
{
  std::mt19937 random(11);
  for(int round = 0; round < 400; round++) {
    Track t;
    std::vector<std::array<int, 2>> rows;
    // Each seventh round may start at chunk 0, 1 or 2 instead of 1.
    int chunk = 1 + (round % 7 == 0 ? (int)(random() % 3) - 1 : 0);
    int runs = (int)(random() % 6) + 1;
    bool ordered = round % 5 != 0;
    for(int i = 0; i < runs; i++) {
      // A run may hold 0 samples, and in each ninth round also -1. A step between rows is 1 to 4
      // chunks when ordered; in each fifth round it is -3 to 3, so chunks can repeat, go back or
      // fall below 1.
      rows.push_back({chunk, (int)(random() % 5) - (round % 9 == 0 ? 1 : 0)});
      chunk += ordered ? 1 + (int)(random() % 4) : (int)(random() % 7) - 3;
    }
    t.set_stsc(rows);
    std::vector<int64_t> sizes, offsets;
    int nsizes = (int)(random() % 40);
    for(int i = 0; i < nsizes; i++)
      sizes.push_back((int64_t)(random() % 1000) - (round % 11 == 0 ? 100 : 0));
    // One round in three uses a size per sample and the others a constant size with 4-byte PCM
    // frames, so both ways of working out an offset are compared. The size is cleared first
    // because set_sizes would otherwise add no rows.
    if(round % 3 == 0) {
      t.stbl().stsz.sample_size = 0;
      t.set_sizes(sizes);
    } else {
      t.stbl().stsz.sample_size = 1;
      quicktime_stsd_init_audio(nullptr, &t.stbl().stsd, 2, 8000, 16, "twos");
    }
    int nchunks = (int)(random() % 20);
    for(int i = 0; i < nchunks; i++) offsets.push_back(16 + i * 5000 + (int64_t)(random() % 100));
    t.set_offsets(offsets);
    // Samples from -2 to 69 reach in front of the first sample and beyond the size table, which
    // has at most 39 rows.
    for(int64_t sample = -2; sample < 70; sample++) {
      int64_t f1, c1, f2, c2;
      quicktime_chunk_of_sample(&f1, &c1, &t.trak, sample);
      quicktime_chunk_of_sample_walk(&f2, &c2, &t.trak, sample);
      ASSERT_EQ(c1, c2) << round << " " << sample;
      ASSERT_EQ(f1, f2) << round << " " << sample;
      ASSERT_EQ(quicktime_sample_to_offset(nullptr, &t.trak, sample),
                quicktime_sample_to_offset_walk(nullptr, &t.trak, sample))
          << round << " " << sample;
      // The range starts three samples back, so the first ones begin below zero, at -5, and the
      // later ones run off the end of the size table.
      ASSERT_EQ(quicktime_sample_range_size(&t.trak, sample - 3, sample + 2),
                quicktime_sample_range_size_walk(&t.trak, sample - 3, sample + 2));
    }
  }
}

// Row counts larger than their atoms are refused before anything is
// allocated for them.
TEST(SampleTables, RefusesCountsBeyondTheirAtoms)
{
  vztest::TempDir dir;
  // The extra field is the constant sample size that stsz has ahead of its count; 0 there means
  // that a row per sample follows. Whatever the count claims, the body then holds just 8 bytes of
  // rows.
  auto table = [](const char *type, uint32_t count, int extra_field) {
    Bytes body{0, 0, 0, 0};
    if(extra_field) put32(body, 0);
    put32(body, count);
    put32(body, 1);
    put32(body, 1);
    return atom(type, body);
  };
  // Eight bytes are one stts or co64 row, two stss, stsz or stco rows, and less than one 12-byte
  // stsc row. The small counts are one row too many, and the huge ones would turn negative or
  // overflow in careless 32-bit size arithmetic.
  struct Case {
    const char *type;
    Bytes data;
  } cases[] = {
      {"stts", table("stts", 2, 0)}, {"stts", table("stts", 0xffffffff, 0)},
      {"stss", table("stss", 3, 0)}, {"stsc", table("stsc", 0x7fffffff, 0)},
      {"stsz", table("stsz", 3, 1)}, {"stsz", table("stsz", 0x80000000, 1)},
      {"stco", table("stco", 3, 0)}, {"co64", table("co64", 2, 0)},
  };
  for(const Case &c : cases) {
    quicktime_minf_t minf;
    memset(&minf, 0, sizeof(minf));
    quicktime_minf_init(&minf);
    Bytes stbl = atom("stbl", c.data);
    BytesFile f(dir, stbl);
    quicktime_atom_t a;
    quicktime_atom_read_header(&f.file, &a);
    CaptureOutput capture;
    EXPECT_EQ(quicktime_read_stbl(&f.file, &minf, &minf.stbl, &a), 1) << c.type;
    std::string text = capture.finish();
    // The message for co64 calls the table stco64. The comparison goes through std::string because
    // comparing two char pointers would compare addresses and not text.
    EXPECT_NE(text.find(c.type == std::string("co64") ? "stco64" : c.type), std::string::npos)
        << c.type << ": " << text;
    quicktime_minf_delete(&minf);
  }
  // A constant sample size needs no rows, whatever the count.
  quicktime_minf_t minf;
  memset(&minf, 0, sizeof(minf));
  quicktime_minf_init(&minf);
  Bytes stsz{0, 0, 0, 0};
  // The nonzero size 2 comes first and then the count. A million samples are accepted although the
  // atom ends right there.
  put32(stsz, 2);
  put32(stsz, 1000000);
  Bytes stbl = atom("stbl", atom("stsz", stsz));
  BytesFile f(dir, stbl);
  quicktime_atom_t a;
  quicktime_atom_read_header(&f.file, &a);
  EXPECT_EQ(quicktime_read_stbl(&f.file, &minf, &minf.stbl, &a), 0);
  EXPECT_EQ(minf.stbl.stsz.sample_size, 2);
  EXPECT_EQ(minf.stbl.stsz.total_entries, 1000000);
  quicktime_minf_delete(&minf);
}

}  // namespace

namespace {

// Every table written for a track comes back row for row: a video track
// with keyframes and per-frame sizes, and a packet audio track whose
// durations vary.
TEST(SampleTables, RoundTrip)
{
  vztest::TempDir dir;
  std::string path = dir.file("tables.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_trak_t *video = quicktime_add_trak(file);
  quicktime_trak_init_video(file, video, 16, 16, 29.97f, "mp4v");
  quicktime_trak_t *audio = quicktime_add_trak(file);
  quicktime_trak_init_audio(file, audio, 2, 44100, 16, "mp4a");
  quicktime_stbl_t *v = &video->mdia.minf.stbl, *a = &audio->mdia.minf.stbl;
  std::vector<int64_t> sizes, offsets, packet_sizes;
  std::vector<int> durations = {1024, 1024, 512, 1024, 1024, 1024, 960};
  char bytes[300] = {0};
  for(int i = 0; i < 7; i++) {
    // The position is taken before the write, since afterwards it would be the end of the data and
    // not the chunk's offset.
    int64_t at = quicktime_position(file);
    int size = 50 + i * 30;
    quicktime_write_data(file, bytes, size);
    quicktime_update_stco(&v->stco, i + 1, at);
    quicktime_update_stsz(&v->stsz, i, size);
    quicktime_update_stsc(&v->stsc, i + 1, 1);
    sizes.push_back(size);
    offsets.push_back(at);

    at = quicktime_position(file);
    quicktime_write_data(file, bytes, 20 + i);
    // The duration must be appended first: the total then includes this packet and serves as its
    // chunk number, counted from 1. Its size goes to row chunk - 1, because samples count from 0.
    quicktime_stts_append_audio(file, &a->stts, durations[i]);
    int64_t chunk = quicktime_stts_total_samples(file, &a->stts);
    quicktime_update_stco(&a->stco, chunk, at);
    quicktime_update_stsc(&a->stsc, chunk, 1);
    quicktime_update_stsz(&a->stsz, chunk - 1, 20 + i);
    packet_sizes.push_back(20 + i);
  }
  // Keyframes 1, 4 and 7 (numbered from 1).
  v->stss.table[0].sample = 1;
  v->stss.table[1].sample = 4;
  v->stss.total_entries = 2;
  // The third keyframe needs a larger table, and entries_allocated has to follow the new size.
  v->stss.table =
      (quicktime_stss_table_t *)realloc(v->stss.table, 3 * sizeof(quicktime_stss_table_t));
  v->stss.entries_allocated = 3;
  v->stss.table[2].sample = 7;
  v->stss.total_entries = 3;
  ASSERT_EQ(quicktime_close(file), 0);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->moov.total_tracks, 2);
  // Closing the file ended the life of the tracks that v and a pointed into, so both are taken
  // again from the file just opened.
  v = &file->moov.trak[0]->mdia.minf.stbl;
  a = &file->moov.trak[1]->mdia.minf.stbl;
  EXPECT_EQ(file->moov.trak[0]->mdia.mdhd.time_scale, 30000);
  ASSERT_EQ(v->stts.total_entries, 1);
  // No duration was appended for the video; its count of 7 is filled in when the file is written.
  // The rate 29.97 is stored as 30000 / 1001, hence the time scale and the duration of 1001.
  EXPECT_EQ(v->stts.table[0].count, 7);
  EXPECT_EQ(v->stts.table[0].duration, 1001);
  ASSERT_EQ(v->stss.total_entries, 3);
  EXPECT_EQ(v->stss.table[2].sample, 7);
  ASSERT_EQ(v->stsz.total_entries, 7);
  ASSERT_EQ(v->stco.total_entries, 7);
  for(int i = 0; i < 7; i++) {
    EXPECT_EQ(v->stsz.table[i].size, sizes[i]);
    EXPECT_EQ(v->stco.table[i].offset, offsets[i]);
    EXPECT_EQ(quicktime_sample_to_offset(file, file->moov.trak[0], i), offsets[i]);
  }
  // Seven chunks of one sample each collapse into a single row starting at chunk 1.
  ASSERT_EQ(v->stsc.total_entries, 1);
  EXPECT_EQ(v->stsc.table[0].samples, 1);

  // Runs of equal packet durations were merged as they were appended.
  std::vector<std::pair<int, int>> runs;
  for(int i = 0; i < a->stts.total_entries; i++)
    runs.push_back({a->stts.table[i].count, a->stts.table[i].duration});
  // Merging joins neighbours alone, so the 1024 packets before and after the 512 one stay in
  // separate runs: 2 + 1 + 3 + 1 = 7 packets.
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{2, 1024}, {1, 512}, {3, 1024}, {1, 960}}));
  ASSERT_EQ(a->stsz.total_entries, 7);
  for(int i = 0; i < 7; i++) EXPECT_EQ(a->stsz.table[i].size, packet_sizes[i]);
  EXPECT_EQ(a->stco.total_entries, 7);
  EXPECT_EQ(a->stss.total_entries, 0);
  quicktime_close(file);
}

}  // namespace
