#include <alsa/asoundlib.h>

#include <climits>
#include <cstdio>

#include "platform/mixer/backend.h"
#include "platform/mixer/mixer.h"

// The ALSA simple mixer of the "default" card (under PulseAudio or PipeWire, their own mixer with
// the default source's volume). Every ALSA result is checked; a failed call changes nothing.
namespace platform::mixer {
namespace {

constexpr int MaxElements = 256;

snd_mixer_t* Handle = nullptr;
snd_mixer_elem_t* Elements[MaxElements];
int Count = 0;

// ALSA reports failures on stderr; ours are quiet by design.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool Records(snd_mixer_elem_t* elem) {
    return snd_mixer_selem_has_capture_volume(elem) || snd_mixer_selem_has_capture_switch(elem) ||
           snd_mixer_selem_is_enum_capture(elem);
}

// The ALSA ids of an element's capture channels, in order; how many. An element that records
// nothing has none, whatever channels it reports; a mono one has the one mono channel; an
// enumeration that reports no channels of its own has one.
int CaptureChannelIds(snd_mixer_elem_t* elem, int ids[SND_MIXER_SCHN_LAST + 1]) {
    if (!Records(elem)) return 0;
    if (snd_mixer_selem_is_capture_mono(elem)) {
        ids[0] = SND_MIXER_SCHN_MONO;
        return 1;
    }
    int count = 0;
    for (int id = 0; id <= SND_MIXER_SCHN_LAST; ++id)
        if (snd_mixer_selem_has_capture_channel(elem, static_cast<snd_mixer_selem_channel_id_t>(id))) ids[count++] = id;
    if (count == 0 && snd_mixer_selem_is_enum_capture(elem)) ids[count++] = SND_MIXER_SCHN_MONO;
    return count;
}

// The ALSA id of capture channel `channel` (0 the first), or -1.
int ChannelId(snd_mixer_elem_t* elem, int channel) {
    int ids[SND_MIXER_SCHN_LAST + 1];
    return channel < CaptureChannelIds(elem, ids) ? ids[channel] : -1;
}

void CloseMixer() {
    if (Handle) snd_mixer_close(Handle);
    Handle = nullptr;
    Count = 0;
}

bool OpenMixer() {
    snd_lib_error_set_handler(QuietAlsa);
    CloseMixer();
    if (snd_mixer_open(&Handle, 0) < 0) {
        Handle = nullptr;
        return false;
    }
    if (snd_mixer_attach(Handle, "default") < 0 || snd_mixer_selem_register(Handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(Handle) < 0) {
        CloseMixer();
        return false;
    }
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(Handle); e && Count < MaxElements; e = snd_mixer_elem_next(e))
        if (snd_mixer_selem_is_active(e)) Elements[Count++] = e;
    return true;
}

int ElementTotal() { return Count; }

bool GetInfo(int element, Element* info) {
    snd_mixer_elem_t* e = Elements[element];
    const char* name = snd_mixer_selem_get_name(e);
    if (!name) return false;
    *info = Element{};
    std::snprintf(info->name, NameLength, "%s", name);
    int ids[SND_MIXER_SCHN_LAST + 1];
    info->channels = CaptureChannelIds(e, ids);
    long min = 0, max = 0;
    info->hasVolume = snd_mixer_selem_has_capture_volume(e) &&
                      snd_mixer_selem_get_capture_volume_range(e, &min, &max) == 0 && min <= max;
    info->volumeMin = info->hasVolume ? min : 0;
    info->volumeMax = info->hasVolume ? max : 0;
    info->hasSwitch = snd_mixer_selem_has_capture_switch(e) != 0;
    if (snd_mixer_selem_is_enum_capture(e)) {
        const int items = snd_mixer_selem_get_enum_items(e);
        info->items = items > 0 ? items : 0;
    }
    return true;
}

bool ItemName(int element, int item, char (&name)[NameLength]) {
    snd_mixer_elem_t* e = Elements[element];
    if (!snd_mixer_selem_is_enum_capture(e) || item >= snd_mixer_selem_get_enum_items(e)) return false;
    if (snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(item), NameLength, name) < 0) return false;
    name[NameLength - 1] = '\0';
    return true;
}

bool Volume(int element, int channel, int64_t value) {
    snd_mixer_elem_t* e = Elements[element];
    const int id = ChannelId(e, channel);
    if (id < 0 || !snd_mixer_selem_has_capture_volume(e) || value < LONG_MIN || value > LONG_MAX) return false;
    return snd_mixer_selem_set_capture_volume(e, static_cast<snd_mixer_selem_channel_id_t>(id),
                                              static_cast<long>(value)) == 0;
}

bool Switch(int element, int channel, bool on) {
    snd_mixer_elem_t* e = Elements[element];
    const int id = ChannelId(e, channel);
    if (id < 0 || !snd_mixer_selem_has_capture_switch(e)) return false;
    return snd_mixer_selem_set_capture_switch(e, static_cast<snd_mixer_selem_channel_id_t>(id), on ? 1 : 0) == 0;
}

bool Item(int element, int channel, int item) {
    snd_mixer_elem_t* e = Elements[element];
    const int id = ChannelId(e, channel);
    if (id < 0 || !snd_mixer_selem_is_enum_capture(e) || item >= snd_mixer_selem_get_enum_items(e)) return false;
    return snd_mixer_selem_set_enum_item(e, static_cast<snd_mixer_selem_channel_id_t>(id),
                                         static_cast<unsigned>(item)) == 0;
}

}  // namespace

const Backend AlsaBackend = {OpenMixer, CloseMixer, ElementTotal, GetInfo, ItemName, Volume, Switch, Item};

}  // namespace platform::mixer
