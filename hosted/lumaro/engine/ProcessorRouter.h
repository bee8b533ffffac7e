#pragma once

// Owns child processors and runs them so that every processor comes after
// the ones it reads from. A connection that would close a cycle gets a
// control-rate feedback node. Copies (one per voice pair) share the order
// and rebuild their own lists from it at their next block.

#include "hosted/lumaro/engine/CircularQueue.h"
#include "hosted/lumaro/engine/Processor.h"
#include "hosted/lumaro/engine/Value.h"

#include <map>
#include <memory>
#include <vector>

namespace brvl_lumaro::rozoz
{
class ProcessorRouter : public Processor
{
public:
    ProcessorRouter (int numInputs = 0, int numOutputs = 0);
    ProcessorRouter (const ProcessorRouter& other);
    ~ProcessorRouter() override;

    Processor* clone() const override { return new ProcessorRouter (*this); }
    void process (int numSamples) override;
    void init() override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;

    virtual void addProcessor (Processor* p);
    virtual void appendProcessor (Processor* p);
    virtual void holdProcessor (Processor* p);
    virtual void removeProcessor (Processor* p);
    virtual bool isPerVoiceChild (const Processor* p) const;
    virtual ProcessorRouter* nearestMonoRouter();
    virtual ProcessorRouter* nearestPolyRouter() { return this; }
    virtual void resetFeedbackNodes (poly_lane_mask mask);
    virtual void addFeedbackNode (Feedback* node);
    virtual void removeFeedbackNode (Feedback* node);
    virtual void syncWithGlobalOrder();
    virtual void cloneAddedProcessors();
    virtual void dropRemovedProcessors();

    void connect (Processor* destination, const Output* source, int index);
    void disconnect (const Processor* destination, const Output* source);
    void reorder (Processor* p);
    bool isUpstream (const Processor* candidate, const Processor* p);
    void collectDependencies (const Processor* p);
    Processor* findDirectChild (const Processor* p) const;
    Processor* localCopyOf (const Processor* p);

    int numOrdered() const { return globalOrder->size(); }
    const CircularQueue<Processor*>& getGlobalOrder() const { return *globalOrder; }
    const CircularQueue<Processor*>& getLocalOrder() const { return localOrder; }
    int numFeedbackNodes() const { return (int) globalFeedbackOrder->size(); }
    const std::vector<Feedback*>& getLocalFeedbackOrder() const { return localFeedbackOrder; }
    int numIdle() const { return (int) idleProcessors.size(); }
    bool holdsIdle (const Processor* p) const { return idleProcessors.count (const_cast<Processor*> (p)) > 0; }
    bool isClone() const { return dependencyQueue == nullptr; }
    int getGlobalChanges() const { return *globalChanges; }
    int getLocalChanges() const { return localChanges; }

protected:
    std::shared_ptr<CircularQueue<Processor*>> globalOrder;
    std::shared_ptr<CircularQueue<Processor*>> globalReorder;
    CircularQueue<Processor*> localOrder;
    std::map<Processor*, std::pair<int, std::unique_ptr<Processor>>> processors;
    std::map<Processor*, std::unique_ptr<Processor>> idleProcessors;
    std::shared_ptr<std::vector<Feedback*>> globalFeedbackOrder;
    std::vector<Feedback*> localFeedbackOrder;
    std::map<Processor*, std::pair<int, std::unique_ptr<Feedback>>> feedbackNodes;
    std::shared_ptr<int> globalChanges;
    int localChanges = 0;
    // The dependency walk: visited and dependency marks live on the
    // processors (one epoch per walk), so membership costs nothing.
    std::shared_ptr<std::vector<const Processor*>> dependencyQueue;
    uint32_t dependencyEpoch = 0;

private:
    static void growOrderQueue (CircularQueue<Processor*>& queue);
};
} // namespace brvl_lumaro::rozoz
