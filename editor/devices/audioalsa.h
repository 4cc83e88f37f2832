// Plays and captures through the ALSA library: one blocking interleaved PCM
// stream per direction, underruns and overruns repaired by reopening the
// stream, and a position of the frames written plus the time since the last
// write. Lists the PCM devices of the sound cards for the settings page and
// maps a listed name to the ALSA name that opens it.
#ifndef EDITOR_DEVICES_AUDIOALSA_H
#define EDITOR_DEVICES_AUDIOALSA_H

#include <alsa/asoundlib.h>

#include "base/arraylist.h"
#include "editor/devices/audiolowlevel.h"

class Mutex;
class Timer;

class AudioALSA : public AudioLowLevel {
 public:
  AudioALSA(AudioDevice *device);
  ~AudioALSA() override;

  int open_input() override;
  int open_output() override;
  int open_duplex() override;
  int close_all() override;
  int64_t device_position() override;
  int write_buffer(char *buffer, int size) override;
  int read_buffer(char *buffer, int size) override;
  int flush_device() override;
  int interrupt_playback() override;

  void close_input();
  void close_output();

  // Appends "default", then one entry per PCM device of every card that
  // plays (MODE 0) or captures (MODE 1): "plughw:card,device" names when
  // ALSA_NAMES is set, else the descriptive "card name #device". The list
  // frees its entries with delete [].
  static void list_devices(ArrayList<char *> *devices, int alsa_names,
                           int mode);
  // The ALSA name of a listed descriptive name; "default" for any other
  // text.
  void translate_name(char *output, const char *input);
  // The name a stream is opened under: a listed descriptive name becomes
  // its ALSA name, anything else (an ALSA name the user typed) is opened as
  // it is, an empty text as "default".
  void open_name(char *output, const char *input);
  // The lookup both use, over the two corresponding listings; UNKNOWN says
  // what a name that is not listed gives (null: the name itself).
  static void lookup_name(char *output, const char *input,
                          ArrayList<char *> *descriptive,
                          ArrayList<char *> *alsa_names, const char *unknown);
  // The sample format for a sample size; sizes the library does not take
  // are rounded to 16 bits (below 16) or to 24 bits (above).
  static snd_pcm_format_t translate_format(int bits);
  // The sample size the stream really carries for BITS.
  static int translate_bits(int bits);
  void set_params(snd_pcm_t *pcm, int channels, int bits, int rate,
                  int samples);

  snd_pcm_t *pcm_in;
  snd_pcm_t *pcm_out;
  int64_t frames_written;
  Timer *timer;
  Mutex *timer_lock;
  int interrupted;

 protected:
  // The stream calls, separate so that a test can make them fail.
  virtual snd_pcm_sframes_t pcm_write(const void *buffer,
                                      snd_pcm_uframes_t frames);
  virtual snd_pcm_sframes_t pcm_read(void *buffer, snd_pcm_uframes_t frames);

 private:
  // Lists both namings in the direction of the open side.
  void list_both(ArrayList<char *> *descriptive, ArrayList<char *> *alsa_names);
};

#endif
