/*
 * Plays a hand-drawn table as a control signal, with a phase per voice but one shape shared by all
 * voices. Each sample advances the voice's phase, wraps it to 0..1, reads the table there, then
 * applies level and offset. The card edits the same table through getDrawTable, so a stroke is
 * heard while the module runs. The shape is kept with the saved state, while phases are not.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/DrawLFOTable.h"

#include <cmath>

namespace
{
ModuleInfo makeDrawLFOInfo()
{
    ModuleInfo info;
    info.id = "util.drawlfo";
    info.name = "Draw LFO";
    info.description =
        "An LFO whose shape you draw by hand over 1024 points - drag in the display and fast strokes fill "
        "in the gaps. Smooth Read off turns the drawn points into hard stages, which makes this a step "
        "sequencer for modulation. Rate takes mod cables (another LFO there gives accelerating stutters); "
        "Smooth Read does not, and Smooth and Reset are buttons that rewrite the curve itself.";
    info.category = utilities;
    info.sortOrder = 25;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };
    // The step of 1 makes this a switch, and processVoice compares it with 0.5.
    auto interpolate = ParamInfo ("interpolate", "Smooth Read", 0.0f, 1.0f, 1.0f, 1, {}, false, 1.0f);
    interpolate.modulatable = false;
    info.params = { ParamInfo ("rate", "Rate", 0.02f, 100.0f, 1.0f, 0, "Hz", true),
                    ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f, 0),
                    ParamInfo ("offset", "Offset", -1.0f, 1.0f, 0.0f, 0),
                    interpolate,
                    ParamInfo::makeButton ("smooth", "Smooth", 1, 1),
                    ParamInfo::makeButton ("reset", "Reset", 1, 1) };
    return info;
}

constexpr int stateBytes = brimvale::envutil::DrawLFOTable::size * 2;
} // namespace

class DrawLFOModule : public brimvale::SynthModule, public brimvale::envutil::DrawLFOTableSource
{
public:
    // The order follows info.params, so a parameter inserted there must be inserted here as well.
    // The two buttons at the end of that list are handled by their id in buttonPressed.
    enum Param
    {
        rate,
        level,
        offset,
        interpolate
    };

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    // Clears phases but leaves the table alone, so a drawn shape survives prepare and reset.
    void reset() override { phases.fill (0.0); }

    int getVoiceMode() const override { return 1; }
    bool followsWiredVoices() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (v < 0 || v >= maxVoices)
        {
            out[0] = {};
            return;
        }
        double& phase = phases[(size_t) v];
        // Rate is in cycles per second: 2 Hz at 48000 samples per second adds 1/24000 per sample.
        // The step comes before the read, so the first sample after a note starts is already one
        // step into the shape.
        phase += getParamValue (rate) / sampleRate;
        phase -= std::floor (phase);
        // A NaN phase would stay NaN through every later addition. An infinite one becomes NaN in
        // the floor subtraction above, so this check catches both.
        if (! std::isfinite (phase))
            phase = 0.0;
        const float value = table.read (phase, getParamValue (interpolate) > 0.5f);
        // The sum can leave the range: level 1, value 0.8 and offset 0.5 make 1.3, which is output
        // as 1.
        const float y = juce::jlimit (-1.0f, 1.0f, getParamValue (level) * value + getParamValue (offset));
        out[0] = { y, y };
    }

    void noteOn (int v, int, bool) override { resetVoice (v); }

    void resetVoice (int v) override
    {
        if (v >= 0 && v < maxVoices)
            phases[(size_t) v] = 0.0;
    }

    void buttonPressed (const juce::String& id) override
    {
        if (id == "smooth")
            table.smooth();
        else if (id == "reset")
            table.fillSine();
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<brimvale::envutil::DrawLFODisplay> (*this);
    }

    int getExtraContentHeight() const override { return 96; }

    // 1024 little-endian 16-bit cells, Base64.
    juce::String saveExtraState() const override
    {
        juce::MemoryBlock bytes ((size_t) stateBytes);
        auto* data = static_cast<unsigned char*> (bytes.getData());
        for (int i = 0; i < table.size; ++i)
        {
            // Full scale is 32767 on both sides, so -1 and 1 come back exactly. A value of 0.5
            // scales to 16383.5, rounds to 16384 (0x4000) and is stored as the bytes 00 40.
            const double scaled = std::nearbyint ((double) (table.get (i) * 32767.0f));
            const auto cell = (juce::int16) juce::jlimit (-32767.0, 32767.0, scaled);
            data[2 * i] = (unsigned char) ((juce::uint16) cell & 0xff);
            data[2 * i + 1] = (unsigned char) ((juce::uint16) cell >> 8);
        }
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    // Anything that does not decode to a whole shape leaves the current one.
    void restoreExtraState (const juce::String& state) override
    {
        juce::MemoryOutputStream decoded;
        // The size is checked before the first write, so a short state cannot replace part of the
        // shape. Bytes after the first 2048 are ignored.
        if (! juce::Base64::convertFromBase64 (decoded, state.trim()) || decoded.getDataSize() < (size_t) stateBytes)
            return;
        const auto* data = static_cast<const unsigned char*> (decoded.getData());
        for (int i = 0; i < table.size; ++i)
        {
            // The cast to a signed 16-bit value restores the sign. A cell of -32768, which saving
            // never writes, would fall just below -1 and is clamped by set.
            const auto cell = (juce::int16) (juce::uint16) (data[2 * i] | (data[2 * i + 1] << 8));
            table.set (i, (float) cell / 32767.0f);
        }
    }

    brimvale::envutil::DrawLFOTable& getDrawTable() override { return table; }

private:
    brimvale::envutil::DrawLFOTable table;
    std::array<double, maxVoices> phases {};
};

BRIMVALE_REGISTER_MODULE (DrawLFOModule, makeDrawLFOInfo)
