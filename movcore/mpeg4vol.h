/* MPEG-4 part 2 headers: writing a video object layer header, recognising
 * one, and telling intra-coded frames. */
#ifndef MOVCORE_MPEG4VOL_H
#define MOVCORE_MPEG4VOL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a video object and video object layer header for a WIDTH x HEIGHT
 * simple-profile stream at DATA (room for 32 bytes); the bytes written. */
int quicktime_mpeg4_write_vol(unsigned char *data, int width, int height,
                              int time_increment_resolution, double frame_rate);
/* 1 when the 8 bytes at DATA start a video object and its layer. */
int quicktime_mpeg4_has_vol(const unsigned char *data);
/* 1 when the coded frame of a "DIVX", "mp4v" or "KT60" track is an I-VOP;
 * 0 for other codes and frames without a VOP start code. */
int quicktime_mpeg4_is_key(const unsigned char *data, long size,
                           const char *codec_id);
/* Keyframes of H.264 tracks are told by the encoder: this does nothing. */
int quicktime_h264_is_key(const unsigned char *data, long size,
                          const char *codec_id);

#ifdef __cplusplus
}
#endif

#endif
