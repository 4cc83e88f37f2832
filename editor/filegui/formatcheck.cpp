#include "editor/filegui/formatcheck.h"

#include <stdio.h>
#include <stdlib.h>

#include "editor/fileio/file.h"
#include "editor/filegui/formattools.h"
#include "editor/formats/filemov.h"
#include "editor/formats/filesndfile.h"
#include "editor/model/asset.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

FormatCheck::FormatCheck(Asset *asset) : asset(asset) {}

std::string FormatCheck::problem() {
  ArrayList<int> writable;
  FormatTools::output_formats(0, writable);
  int known = 0;
  for (int i = 0; i < writable.total; i++) known |= writable.values[i] == asset->format;
  if (!known)
    return std::string("Can't write files in the format ") + File::formattostr(asset->format) + ".";
  if (!asset->path[0]) return "No output file was given.";
  if (!asset->audio_data && !asset->video_data)
    return "Neither audio nor video is selected for output.";
  if (asset->audio_data && !File::supports_audio(asset->format))
    return std::string("The format ") + File::formattostr(asset->format) +
           " can't hold audio: switch audio off or choose another format.";
  if (asset->video_data && !File::supports_video(asset->format))
    return std::string("The format ") + File::formattostr(asset->format) +
           " can't hold video: switch video off or choose another format.";
  // The channel count is not the output's to choose: the render and the
  // rendered effects fit it to the project's tracks after this check, so an
  // asset whose audio was off until the dialog (none counted yet) is fine.
  // Movies carry the codecs the asset names; an empty name gets the
  // handler's default when the file is opened.
  if (asset->format == FILE_MOV || asset->format == FILE_AVI) {
    const char *refused = nullptr, *codec = nullptr;
    if (asset->audio_data && asset->acodec[0] &&
        !FileMOV::codec_writable(asset->format, asset->acodec, 1)) {
      refused = "audio";
      codec = asset->acodec;
    } else if (asset->video_data && asset->vcodec[0] &&
               !FileMOV::codec_writable(asset->format, asset->vcodec, 0)) {
      refused = "video";
      codec = asset->vcodec;
    }
    if (refused)
      return std::string("The ") + refused + " codec \"" + codec +
             "\" can't be written in the format " + File::formattostr(asset->format) +
             ": choose another codec.";
  }
  // Sound files code their samples as the sample format says.
  if (asset->audio_data && FileSndFile::sndfile_format(asset) &&
      !FileSndFile::sample_format_writable(asset))
    return std::string("The sample format ") + File::bitstostr(asset->bits) +
           " can't be written in the format " + File::formattostr(asset->format) +
           ": choose another sample format.";
  return "";
}

int FormatCheck::check_format() {
  std::string text = problem();
  if (text.empty()) return 0;
  GX_DisplayInfo info("", 0);
  if (!getenv("DISPLAY") || !info.get_root_w()) {
    printf("%s\n", text.c_str());
    return 1;
  }
  ErrorBox box("Vizavuv: Error", info.get_abs_cursor_x(), info.get_abs_cursor_y());
  box.lock_window("FormatCheck::check_format");
  box.create_objects(text.c_str());
  box.unlock_window();
  box.run_window();
  return 1;
}
