// The fields of an asset, in the order of the defaults file, where a
// render's or a recording's format is kept under a key prefix. The project
// keeps the format and the audio and video parameters as attributes of
// the asset's FORMAT, AUDIO and VIDEO elements, in slot order.
#ifndef EDITOR_MODEL_ASSETFIELDS_H
#define EDITOR_MODEL_ASSETFIELDS_H

#include "colormodels/interlacemodes.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/settingsfields.h"

// Encoder parameters that are plain ints: their defaults key (their name in
// upper case) and default value, in the order the defaults file keeps them.
// The aspect ratio follows JPEG_QUALITY in that file.
const struct AssetEncoderParameter {
  // The text the parameter is stored under. It identifies the setting in files already on disk, so
  // renaming a key cuts those files off from the field.
  const char *key;
  // A pointer to member, so one constant table serves each asset: a->*field picks out the int in
  // the asset at hand. Only int members of Asset fit here.
  int Asset::*field;
  // The default for the field. asset_fields hands a visitor just the key and the field, so this
  // number does not travel through it.
  int value;
} encoder_parameters[] = {
    {"AMPEG_BITRATE", &Asset::ampeg_bitrate, 256},
    {"AMPEG_DERIVATIVE", &Asset::ampeg_derivative, 3},
    {"VORBIS_VBR", &Asset::vorbis_vbr, 0},
    {"VORBIS_MIN_BITRATE", &Asset::vorbis_min_bitrate, -1},
    {"VORBIS_BITRATE", &Asset::vorbis_bitrate, 128000},
    {"VORBIS_MAX_BITRATE", &Asset::vorbis_max_bitrate, -1},
    {"THEORA_FIX_BITRATE", &Asset::theora_fix_bitrate, 1},
    {"THEORA_BITRATE", &Asset::theora_bitrate, 860000},
    {"THEORA_QUALITY", &Asset::theora_quality, 16},
    {"THEORA_SHARPNESS", &Asset::theora_sharpness, 2},
    {"THEORA_KEYFRAME_FREQUENCY", &Asset::theora_keyframe_frequency, 64},
    // Spelled so in existing settings files.
    {"THEORA_FORCE_KEYFRAME_FEQUENCY", &Asset::theora_force_keyframe_frequency, 64},
    {"MP3_BITRATE", &Asset::mp3_bitrate, 256000},
    {"MP4A_BITRATE", &Asset::mp4a_bitrate, 256000},
    {"MP4A_QUANTQUAL", &Asset::mp4a_quantqual, 100},
    {"JPEG_QUALITY", &Asset::jpeg_quality, 100},
    {"VMPEG_IFRAME_DISTANCE", &Asset::vmpeg_iframe_distance, 45},
    {"VMPEG_PFRAME_DISTANCE", &Asset::vmpeg_pframe_distance, 0},
    {"VMPEG_PROGRESSIVE", &Asset::vmpeg_progressive, 0},
    {"VMPEG_DENOISE", &Asset::vmpeg_denoise, 1},
    {"VMPEG_BITRATE", &Asset::vmpeg_bitrate, 1000000},
    {"VMPEG_DERIVATIVE", &Asset::vmpeg_derivative, 1},
    {"VMPEG_QUANTIZATION", &Asset::vmpeg_quantization, 15},
    {"VMPEG_CMODEL", &Asset::vmpeg_cmodel, 0},
    {"VMPEG_FIX_BITRATE", &Asset::vmpeg_fix_bitrate, 0},
    {"VMPEG_SEQ_CODES", &Asset::vmpeg_seq_codes, 0},
    {"VMPEG_PRESET", &Asset::vmpeg_preset, 0},
    {"VMPEG_FIELD_ORDER", &Asset::vmpeg_field_order, 0},
    {"H264_BITRATE", &Asset::h264_bitrate, 2000000},
    {"H264_QUANTIZER", &Asset::h264_quantizer, 5},
    {"H264_FIX_BITRATE", &Asset::h264_fix_bitrate, 0},
    {"DIVX_BITRATE", &Asset::divx_bitrate, 2000000},
    {"DIVX_RC_PERIOD", &Asset::divx_rc_period, 50},
    {"DIVX_RC_REACTION_RATIO", &Asset::divx_rc_reaction_ratio, 45},
    {"DIVX_RC_REACTION_PERIOD", &Asset::divx_rc_reaction_period, 10},
    {"DIVX_MAX_KEY_INTERVAL", &Asset::divx_max_key_interval, 250},
    {"DIVX_MAX_QUANTIZER", &Asset::divx_max_quantizer, 31},
    {"DIVX_MIN_QUANTIZER", &Asset::divx_min_quantizer, 1},
    {"DIVX_QUANTIZER", &Asset::divx_quantizer, 5},
    {"DIVX_QUALITY", &Asset::divx_quality, 5},
    {"DIVX_FIX_BITRATE", &Asset::divx_fix_bitrate, 1},
    {"DIVX_USE_DEBLOCKING", &Asset::divx_use_deblocking, 1},
    {"MS_BITRATE", &Asset::ms_bitrate, 1000000},
    {"MS_BITRATE_TOLERANCE", &Asset::ms_bitrate_tolerance, 500000},
    {"MS_INTERLACED", &Asset::ms_interlaced, 0},
    {"MS_QUANTIZATION", &Asset::ms_quantization, 10},
    {"MS_GOP_SIZE", &Asset::ms_gop_size, 45},
    {"MS_FIX_BITRATE", &Asset::ms_fix_bitrate, 1},
    {"AC3_BITRATE", &Asset::ac3_bitrate, 128},
    {"PNG_USE_ALPHA", &Asset::png_use_alpha, 0},
    {"EXR_USE_ALPHA", &Asset::exr_use_alpha, 0},
    {"EXR_COMPRESSION", &Asset::exr_compression, 0},
    {"TIFF_CMODEL", &Asset::tiff_cmodel, 0},
    {"TIFF_COMPRESSION", &Asset::tiff_compression, 0},
};

// These name the element a field belongs to and go with a slot number, which is the attribute's
// place within that element.
enum { ASSET_FORMAT_ELEMENT, ASSET_AUDIO_ELEMENT, ASSET_VIDEO_ELEMENT };

// The kinds of defaults keys a caller loads or saves.
constexpr unsigned ASSET_PATH_KEYS = 1;
// Each kind is a separate bit, so a caller can join them with |: format and codec keys together
// are 2 | 8 = 10. A new kind needs the next free power of two.
constexpr unsigned ASSET_FORMAT_KEYS = 2;
constexpr unsigned ASSET_DATA_TYPE_KEYS = 4;
constexpr unsigned ASSET_CODEC_KEYS = 8;
constexpr unsigned ASSET_ENCODER_KEYS = 16;
constexpr unsigned ASSET_BITS_KEYS = 32;

namespace asset_detail {

// A channel count read from a file, bounded before it sizes memory.
inline double sane_channels(double channels, double) {
  // A claim of -3 channels becomes 0 and one of 5000 becomes 4096, while 6 passes unchanged. The
  // second argument is ignored.
  if (channels < 0) return 0;
  return channels > ASSET_MAX_CHANNELS ? ASSET_MAX_CHANNELS : channels;
}
// The copy has no length limit, so text must have room for the longest name formattostr returns
// plus its terminator.
inline void format_to_text(char *text, int format) { strcpy(text, File::formattostr(format)); }
// The int argument is not used: the result depends on the text alone.
inline int format_from_text(const char *text, int) { return File::strtoformat(text); }
// Each pair holds the function that makes text first and the one that reads it back second. The
// two must agree, or a saved value would load as something else.
const FieldCode format_code = {format_to_text, format_from_text};
const FieldCode interlace_mode_code = {ilacemode_to_xmltext, ilacemode_from_xmltext};
const FieldCode interlace_fix_code = {ilacefixmethod_to_xmltext, ilacefixmethod_from_xmltext};

}  // namespace asset_detail

// Walks the fields of an asset once and offers each to the visitor V through item or coded. The
// fields are passed as members of a non-const asset, so the same walk can serve a visitor that
// fills them and one that reads them. The order of the calls is the order of the defaults file,
// while the slot numbers give the order in the project, so moving a call changes only the first.
template <class V>
void asset_fields(Asset *a, V &v) {
  using namespace asset_detail;
  // Short names for the element constants, which keep the calls below readable.
  const int FORMAT = ASSET_FORMAT_ELEMENT, AUDIO = ASSET_AUDIO_ELEMENT, VIDEO = ASSET_VIDEO_ELEMENT;
  // Copies of the format leave the path to copies of the location.
  v.item(SettingsField("PATH").group(ASSET_PATH_KEYS).own(), a->path);
  // The project attribute is called TYPE although the defaults key is FORMAT. FILE_UNKNOWN is the
  // fallback value, and format_code translates between the number and its name.
  v.coded(SettingsField("FORMAT")
              .number_in_defaults()
              .keep()
              .group(ASSET_FORMAT_KEYS)
              .xml(FORMAT, 0, "TYPE")
              .reset(),
          a->format, FILE_UNKNOWN, format_code);
  v.item(SettingsField::in(FORMAT, 1, "USE_HEADER"), a->use_header);
  // The element's own title says whether the data is there.
  v.item(SettingsField("AUDIO").group(ASSET_DATA_TYPE_KEYS), a->audio_data, 1);
  v.item(SettingsField("VIDEO").group(ASSET_DATA_TYPE_KEYS), a->video_data, 1);
  // The audio slots run from 0 to 8 without a gap, but not in call order: 2, 3, 4 and 6 belong to
  // the sample layout near the end, and 7 to the codec. Check those before giving a new attribute
  // a slot.
  v.item(SettingsField::in(AUDIO, 0, "CHANNELS").reset().loaded(sane_channels), a->channels, 2);
  v.item(SettingsField::in(AUDIO, 1, "RATE").reset().only_unset(), a->sample_rate, 44100);
  v.item(SettingsField::in(AUDIO, 5, "HEADER").reset(), a->header, 0);
  v.item(SettingsField::in(AUDIO, 8, "AUDIO_LENGTH").reset(), a->audio_length, 0);
  // Height takes slot 0 and width slot 1. The sizes, the layers and the frame rate are passed
  // without a fallback value, unlike the lengths.
  v.item(SettingsField::in(VIDEO, 0, "HEIGHT"), a->height);
  v.item(SettingsField::in(VIDEO, 1, "WIDTH"), a->width);
  v.item(SettingsField::in(VIDEO, 2, "LAYERS"), a->layers);
  v.item(SettingsField::in(VIDEO, 3, "FRAMERATE").only_unset(), a->frame_rate);
  v.item(SettingsField::in(VIDEO, 5, "VIDEO_LENGTH").reset(), a->video_length, 0);
  v.item(SettingsField::in(VIDEO, 6, "INTERLACE_AUTOFIX").reset(), a->interlace_autofix, 0);
  // The interlace settings are ints in the asset and go through text codes, so both functions of a
  // pair must know each mode in use.
  v.coded(SettingsField::in(VIDEO, 7, "INTERLACE_MODE").reset(), a->interlace_mode,
          GX_ILACE_NOTINTERLACED, interlace_mode_code);
  v.coded(SettingsField::in(VIDEO, 8, "INTERLACE_FIXMETHOD").reset(), a->interlace_fixmethod,
          GX_ILACEFIX_DO_NOTHING, interlace_fix_code);
  v.item(SettingsField("AUDIO_CODEC")
             .keep()
             .group(ASSET_CODEC_KEYS)
             .xml(AUDIO, 7, "ACODEC")
             .reset()
             .unless_empty(),
         a->acodec, "");
  // Slot 4 puts the codec between FRAMERATE and VIDEO_LENGTH in the element, although its call
  // comes after theirs here.
  v.item(SettingsField("VIDEO_CODEC")
             .keep()
             .group(ASSET_CODEC_KEYS)
             .xml(VIDEO, 4, "VCODEC")
             .reset()
             .unless_empty(),
         a->vcodec, "");
  // A row added to the table reaches the visitor with no change here, and its position in the
  // table decides its position among the keys.
  for (const auto &p : encoder_parameters) {
    v.item(SettingsField(p.key).group(ASSET_ENCODER_KEYS), a->*p.field);
    // The aspect ratio is a double, so it cannot be a row of the int table. Comparing the member
    // pointer slips it in after the sixteenth row, between JPEG_QUALITY and VMPEG_IFRAME_DISTANCE.
    if (p.field == &Asset::jpeg_quality)
      v.item(SettingsField("ASPECT_RATIO").group(ASSET_ENCODER_KEYS), a->aspect_ratio);
  }
  // The keys differ from the member names here, and the pipe itself is text, which the int table
  // could not hold.
  v.item(SettingsField("FORMAT_YUV_USE_PIPE").group(ASSET_ENCODER_KEYS), a->use_pipe);
  v.item(SettingsField("FORMAT_YUV_PIPE").group(ASSET_ENCODER_KEYS), a->pipe);
  // These four are called in the order 2, 6, 4, 3 of their slots, which shows that the two orders
  // are independent. Both must be kept for files already written.
  v.item(SettingsField("BITS").group(ASSET_BITS_KEYS).xml(AUDIO, 2).reset(), a->bits, 16);
  v.item(SettingsField("DITHER").group(ASSET_BITS_KEYS).xml(AUDIO, 6).reset(), a->dither, 0);
  v.item(SettingsField("SIGNED").group(ASSET_BITS_KEYS).xml(AUDIO, 4).reset(), a->is_signed, 1);
  v.item(SettingsField("BYTE_ORDER").group(ASSET_BITS_KEYS).xml(AUDIO, 3).reset(), a->byte_order,
         1);
  // The reel and timecode fields belong to no key group and fill video slots 9 to 13, after the
  // interlace settings.
  v.item(SettingsField("REEL_NAME").xml(VIDEO, 9), a->reel_name);
  v.item(SettingsField("REEL_NUMBER").xml(VIDEO, 10), a->reel_number);
  v.item(SettingsField("TCSTART").xml(VIDEO, 11), a->tcstart);
  v.item(SettingsField("TCEND").xml(VIDEO, 12), a->tcend);
  v.item(SettingsField("TCFORMAT").xml(VIDEO, 13), a->tcformat);
}

#endif
