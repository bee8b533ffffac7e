/*
 * Implements the storage and wiring of the processor graph. An Input points at the Output it
 * reads; plug changes that pointer and then tells the router, if there is one, which may reorder
 * processors or insert a feedback node. Unconnected inputs point at one shared silent output, and
 * its address doubles as the mark of a free slot, so the code compares with nullOutput() to find
 * one. A copy shares state and slot lists with its prototype, so wiring or rate changes made
 * through either are seen by both.
 */
#include "hosted/lumaro/engine/Processor.h"

#include "hosted/lumaro/engine/ProcessorRouter.h"

#include <algorithm>
#include <stdexcept>

namespace brvl_lumaro::rozoz
{
// Size 128 at oversampling 2 gives 256 samples, zeroed by poly_float's constructor. At least one
// sample is made, and exactly one marks the output as control rate.
Output::Output (int size, int maxOversampling)
    : bufferSize (std::max (1, size * std::max (1, maxOversampling)))
{
    ownedBuffer.reset (new poly_float[(size_t) bufferSize]);
    buffer = ownedBuffer.get();
}

// Triggers add up until clearTrigger: lanes outside mask keep the value and offset of an earlier
// call. In a cr::Output the trigger value is the sample itself, so this also changes what readers
// see.
void Output::trigger (poly_lane_mask mask, poly_float value, poly_lane_int offset)
{
    triggerMask |= mask;
    triggerValue = select (mask, value, triggerValue);
    triggerOffset = select (mask, offset, triggerOffset);
}

void Output::clearTrigger()
{
    triggerMask = poly_lane_mask::none();
    // For a cr::Output this also zeroes its only sample.
    triggerValue = 0.0f;
    triggerOffset = poly_lane_int (0);
}

void Output::ensureBufferSize (int n)
{
    if (bufferSize >= n || bufferSize == 1)
        return;
    // Checked before the reset, while the old address can still be compared. A buffer that was
    // pointed elsewhere stays there.
    const bool pointsAtOwned = buffer == ownedBuffer.get();
    ownedBuffer.reset (new poly_float[(size_t) n]);
    bufferSize = n;
    if (pointsAtOwned)
        buffer = ownedBuffer.get();
}

void Output::clearBuffer()
{
    for (int i = 0; i < bufferSize; ++i)
        buffer[i] = 0.0f;
}

cr::Output::Output() : rozoz::Output (1, 1)
{
    buffer = &triggerValue;
}

std::atomic<uint32_t>& RandomGenerator::seedCounter()
{
    static std::atomic<uint32_t> counter { 0 };
    return counter;
}

RandomGenerator::RandomGenerator (float mn, float mx) : seedUsed (takeSeed()), minimum (mn), maximum (mx)
{
    twister.seed (seedUsed);
}

RandomGenerator::RandomGenerator (const RandomGenerator& other)
    : seedUsed (takeSeed()), minimum (other.minimum), maximum (other.maximum)
{
    twister.seed (seedUsed);
}

const Output& Processor::nullOutput()
{
    // Holds 1024 samples, enough for the largest block, so readers of an unconnected input need no
    // length check. Its owner stays null, which ends a dependency walk here.
    static const Output silent (kMaxBlock, kMaxOversampling);
    return silent;
}

Processor::Processor (int numIns, int numOuts, bool controlRate)
    : state (std::make_shared<ProcessorState>()),
      inputs (std::make_shared<std::vector<Input*>>()),
      outputs (std::make_shared<std::vector<Output*>>())
{
    // Set before the loops because createOutput reads it to choose between one sample and a full
    // block.
    state->controlRate = controlRate;
    for (int i = 0; i < numIns; ++i)
        createInput();
    for (int i = 0; i < numOuts; ++i)
        createOutput();
}

// The slot lists are the same objects, so an input plugged on the prototype is seen by its copies.
// The router is the prototype's, and the walk marks start again at 0.
Processor::Processor (const Processor& other)
    : state (other.state),
      firstPluggableInput (other.firstPluggableInput),
      ownedInputs (other.ownedInputs),
      ownedOutputs (other.ownedOutputs),
      inputs (other.inputs),
      outputs (other.outputs),
      router (other.router)
{
}

Processor::~Processor() = default;

void Processor::setOversampleAmount (int amount)
{
    amount = std::clamp (amount, 1, kMaxOversampling);
    // Takes the old factor out before applying the new one: 88200 at factor 2 goes to 44100, then
    // to 176400 at factor 4. Copies share state, so this may run again with the same amount and
    // must then leave the rate as it is.
    state->sampleRate = state->sampleRate / std::max (1, state->oversampling) * amount;
    state->oversampling = amount;
    const int wanted = kMaxBlock * amount;
    for (auto& out : ownedOutputs)
        if (out->bufferSize < wanted && out->bufferSize != 1)
            out->ensureBufferSize (wanted);
    // This list can also hold outputs that were attached or replaced and are not in ownedOutputs.
    for (auto* out : *outputs)
        if (out != nullptr && out->bufferSize < wanted && out->bufferSize != 1)
            out->ensureBufferSize (wanted);
}

bool Processor::runsPerVoice() const
{
    return router != nullptr && router->isPerVoiceChild (this);
}

Input* Processor::input (int index) const
{
    if (index < 0 || index >= (int) inputs->size())
        return nullptr;
    return (*inputs)[(size_t) index];
}

const Output* Processor::source (int index) const
{
    const Input* in = input (index);
    if (in == nullptr || in->source == nullptr)
        return &nullOutput();
    return in->source;
}

Output* Processor::output (int index) const
{
    // A missing slot gives the shared silent output despite the non-const return type, so the
    // result may be read but must not be written.
    if (index < 0 || index >= (int) outputs->size() || (*outputs)[(size_t) index] == nullptr)
        return const_cast<Output*> (&nullOutput());
    return (*outputs)[(size_t) index];
}

bool Processor::isConnected (int index) const
{
    const Input* in = input (index);
    return in != nullptr && in->source != &nullOutput();
}

// A slot number past the registered ones is the caller's mistake: it is
// thrown at once rather than left as a connection that silently never happens.
void Processor::requireInputSlot (int index) const
{
    if (index < 0 || index >= (int) inputs->size())
        throw std::out_of_range ("no input slot " + std::to_string (index));
}

void Processor::requireOutputSlot (int index) const
{
    if (index < 0 || index >= (int) outputs->size())
        throw std::out_of_range ("no output slot " + std::to_string (index));
}

void Processor::disconnectInput (int index)
{
    requireInputSlot (index);
    if (Input* in = input (index))
        in->source = &nullOutput();
    inputsChanged();
}

void Processor::disconnectSource (const Processor* src)
{
    // A connection that closed a cycle reads a feedback node's output instead of src's, so the
    // loop below cannot match it and the router has to undo it.
    if (router != nullptr)
        for (auto* out : *src->outputs)
            if (out != nullptr)
                router->disconnect (this, out);
    for (auto* in : *inputs)
        if (in != nullptr && in->source != nullptr && in->source->owner == src)
            in->source = &nullOutput();
    inputsChanged();
}

void Processor::disconnectSource (const Output* src)
{
    if (router != nullptr)
        router->disconnect (this, src);
    for (auto* in : *inputs)
        if (in != nullptr && in->source == src)
            in->source = &nullOutput();
    inputsChanged();
}

void Processor::attachInput (Input* in)
{
    inputs->push_back (in);
    if (router != nullptr && in->source != &nullOutput())
        router->connect (this, in->source, (int) inputs->size() - 1);
}

void Processor::attachInput (Input* in, int index)
{
    if (index < 0)
        return;
    // Slots skipped over hold null, and plug answers false on them: attaching at 5 to a list of 3
    // leaves 3 and 4 empty.
    if ((int) inputs->size() <= index)
        inputs->resize ((size_t) index + 1, nullptr);
    (*inputs)[(size_t) index] = in;
    if (router != nullptr && in->source != &nullOutput())
        router->connect (this, in->source, index);
}

void Processor::attachOutput (Output* out) { outputs->push_back (out); }

void Processor::attachOutput (Output* out, int index)
{
    if (index < 0)
        return;
    if ((int) outputs->size() <= index)
        outputs->resize ((size_t) index + 1, nullptr);
    (*outputs)[(size_t) index] = out;
}

Input* Processor::createInput()
{
    auto in = std::make_shared<Input>();
    in->source = &nullOutput();
    ownedInputs.push_back (in);
    attachInput (in.get());
    return in.get();
}

// Counts the free slots from firstPluggableInput up and makes only the shortfall: with spare 4 and
// one free slot, three are created.
void Processor::reserveInputs (int spare)
{
    int free = 0;
    for (int i = std::max (0, firstPluggableInput); i < (int) inputs->size(); ++i)
        if ((*inputs)[(size_t) i] != nullptr && (*inputs)[(size_t) i]->source == &nullOutput())
            ++free;
    ownedInputs.reserve (ownedInputs.size() + (size_t) std::max (0, spare - free));
    inputs->reserve (inputs->size() + (size_t) std::max (0, spare - free));
    for (; free < spare; ++free)
        createInput();
}

Output* Processor::createOutput()
{
    std::shared_ptr<Output> out;
    if (state->controlRate)
        out = std::make_shared<cr::Output>();
    else
        out = std::make_shared<Output> (kMaxBlock, state->oversampling);
    // Copies made later share this output, so owner goes on naming the prototype, which is the
    // processor the router's walk has to reach.
    out->owner = this;
    ownedOutputs.push_back (out);
    attachOutput (out.get());
    return out.get();
}

bool Processor::plug (const Output* src, int index)
{
    requireInputSlot (index);
    Input* in = input (index);
    if (in == nullptr || src == nullptr)
        return false;
    // Stored before the router is told, because connect may find a cycle and plug this slot again
    // with a feedback node's output. Storing it afterwards would overwrite that.
    in->source = src;
    if (router != nullptr)
        router->connect (this, src, index);
    inputsChanged();
    return true;
}

void Processor::plugNext (const Output* src)
{
    if (src == nullptr)
        return;
    // Takes the first free slot and leaves those below firstPluggableInput alone. Only when none
    // is free is a new input allocated.
    for (int i = std::max (0, firstPluggableInput); i < (int) inputs->size(); ++i)
    {
        Input* in = (*inputs)[(size_t) i];
        if (in != nullptr && in->source == &nullOutput())
        {
            plug (src, i);
            return;
        }
    }
    auto in = std::make_shared<Input>();
    // Set before attachInput, which tells the router only about an input that is already
    // connected.
    in->source = src;
    ownedInputs.push_back (in);
    attachInput (in.get());
    inputsChanged();
}

bool Processor::replaceInput (Input* in, int index)
{
    requireInputSlot (index);
    if (in == nullptr)
        return false;
    (*inputs)[(size_t) index] = in;
    inputsChanged();
    return true;
}

bool Processor::replaceOutput (Output* out, int index)
{
    requireOutputSlot (index);
    if (out == nullptr)
        return false;
    (*outputs)[(size_t) index] = out;
    return true;
}

int Processor::connectedInputCount() const
{
    int count = 0;
    for (auto* in : *inputs)
        if (in != nullptr && in->source != &nullOutput())
            ++count;
    return count;
}
} // namespace brvl_lumaro::rozoz
