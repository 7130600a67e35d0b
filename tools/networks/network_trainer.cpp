#include "tools/networks/network_trainer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace networks {

namespace {

float logistic(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// Adam state of one parameter vector.
struct Param {
  std::vector<float> w, g, m, v;
  explicit Param(size_t n) : w(n, 0.0f), g(n, 0.0f), m(n, 0.0f), v(n, 0.0f) {}
  void step(float rate, float l2, int t) {
    const float b1 = 0.9f, b2 = 0.999f;
    const float c1 = 1.0f - std::pow(b1, float(t)), c2 = 1.0f - std::pow(b2, float(t));
    for (size_t i = 0; i < w.size(); ++i) {
      const float grad = g[i] + l2 * w[i];
      m[i] = b1 * m[i] + (1 - b1) * grad;
      v[i] = b2 * v[i] + (1 - b2) * grad * grad;
      w[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8f);
      g[i] = 0.0f;
    }
  }
};

}  // namespace

unsigned char* Dataset::newSample() {
  if (blocks.empty() || blocks.back().size() == kBlockSamples * size_t(inputs)) blocks.emplace_back();
  std::vector<unsigned char>& block = blocks.back();
  block.resize(block.size() + size_t(inputs));
  return &block[block.size() - size_t(inputs)];
}

void Dataset::add(const float* unit, float target) {
  unsigned char* x = newSample();
  for (int i = 0; i < inputs; ++i) x[i] = static_cast<unsigned char>(std::clamp(int(std::lround(unit[i] * 255.0f)), 0, 255));
  y.push_back(target);
}

void Dataset::append(const Dataset& other) {
  for (size_t i = 0; i < other.size(); ++i) {
    std::copy_n(other.sample(i), size_t(inputs), newSample());
    y.push_back(other.y[i]);
  }
}

void Dataset::clear() {
  blocks.clear();
  blocks.shrink_to_fit();
  y.clear();
  y.shrink_to_fit();
}

namespace {

// One network being trained: its weights with their Adam state, the
// forward pass of the product and the gradient of one sample.
class Model {
 public:
  // Draws the starting weights from rng.
  Model(int inputs, int hidden, std::mt19937& rng)
      : n_(inputs), h_(hidden), w1_{size_t(inputs) * size_t(hidden)}, b1_{size_t(hidden)}, w2_{size_t(hidden)},
        b2_{1}, in_(size_t(inputs)), hid_(size_t(hidden)) {
    std::normal_distribution<float> init(0.0f, 1.0f);
    const float scale1 = 1.0f / std::sqrt(float(n_));
    for (float& w : w1_.w) w = init(rng) * scale1;
    for (float& w : w2_.w) w = init(rng) * 0.5f;
    // Inputs are grey / 255 around one half: start every hidden unit centred.
    for (int j = 0; j < h_; ++j) {
      float sum = 0;
      for (int i = 0; i < n_; ++i) sum += w1_.w[size_t(j) * size_t(n_) + size_t(i)];
      b1_.w[size_t(j)] = 0.5f * sum;
    }
  }

  // Starts from a network's weights instead.
  // requires: net usable, of inputs x hidden x 1 units.
  void read(const velmora::NeuralNetwork3& net) {
    for (int j = 0; j < h_; ++j) {
      for (int i = 0; i < n_; ++i) {
        w1_.w[size_t(j) * size_t(n_) + size_t(i)] = net.hiddenLayer.weights[size_t(j) * size_t(n_) + size_t(i)];
      }
      b1_.w[size_t(j)] = net.inputLayer.biasWeights[j];
      w2_.w[size_t(j)] = net.outputLayer.weights[j];
    }
    b2_.w[0] = net.hiddenLayer.biasWeights[0];
  }

  // The output for one stored sample; keeps the inputs and hidden values
  // for the following backward().
  float forward(const unsigned char* x) {
    for (int i = 0; i < n_; ++i) in_[size_t(i)] = float(x[i]) / 255.0f;
    float net2 = -b2_.w[0];
    for (int j = 0; j < h_; ++j) {
      const float* row = &w1_.w[size_t(j) * size_t(n_)];
      float a = -b1_.w[size_t(j)];
      for (int i = 0; i < n_; ++i) a += row[i] * in_[size_t(i)];
      hid_[size_t(j)] = logistic(a);
      net2 += hid_[size_t(j)] * w2_.w[size_t(j)];
    }
    return std::clamp(logistic(net2), 1e-6f, 1.0f - 1e-6f);
  }

  // Adds the gradient of the last forward() sample for d2, the loss's
  // derivative by the output unit's net input.
  void backward(float d2) {
    b2_.g[0] -= d2;
    for (int j = 0; j < h_; ++j) {
      w2_.g[size_t(j)] += d2 * hid_[size_t(j)];
      const float d1 = d2 * w2_.w[size_t(j)] * hid_[size_t(j)] * (1 - hid_[size_t(j)]);
      b1_.g[size_t(j)] -= d1;
      float* grow = &w1_.g[size_t(j) * size_t(n_)];
      for (int i = 0; i < n_; ++i) grow[i] += d1 * in_[size_t(i)];
    }
  }

  void step(float rate, float l2, int t) {
    w1_.step(rate, l2, t);
    b1_.step(rate, 0, t);
    w2_.step(rate, 0, t);
    b2_.step(rate, 0, t);
  }

  void write(velmora::NeuralNetwork3* net) const {
    net->Initialize(n_, h_, 1);
    for (int j = 0; j < h_; ++j) {
      for (int i = 0; i < n_; ++i) {
        net->hiddenLayer.weights[size_t(j) * size_t(n_) + size_t(i)] = w1_.w[size_t(j) * size_t(n_) + size_t(i)];
      }
      net->inputLayer.biasWeights[j] = b1_.w[size_t(j)];
      net->outputLayer.weights[j] = w2_.w[size_t(j)];
    }
    net->hiddenLayer.biasWeights[0] = b2_.w[0];
    net->weightsReady = true;
  }

 private:
  int n_, h_;
  // w1[j * n + i] input i -> hidden j; b1[j] hidden bias weight (net = -b1 + ...);
  // w2[j] hidden j -> output; b2 output bias weight.
  Param w1_, b1_, w2_, b2_;
  std::vector<float> in_, hid_;
};

// How much the logarithm of the true candidate's product must exceed the
// best rival's: a factor of e.
constexpr float kRankMargin = 1.0f;

float crossEntropy(float out, float target) { return -(target * std::log(out) + (1 - target) * std::log(1 - out)); }

// The learning rate of an epoch: lowered for the last third.
float epochRate(const TrainOptions& o, int epoch) { return o.rate * (epoch >= o.epochs * 2 / 3 ? 0.3f : 1.0f); }

// Mini-batch epochs over `units` (samples or groups of them) in a new
// random order each epoch: accumulate(unit, batchSize) adds one unit's
// gradient and returns its loss, update(rate, step) takes one Adam step
// after each batch. Returns the last epoch's mean loss per unit.
template <typename Accumulate, typename Update>
float trainEpochs(size_t units, const TrainOptions& o, std::mt19937& rng, Accumulate accumulate, Update update) {
  std::vector<size_t> order(units);
  std::iota(order.begin(), order.end(), size_t(0));
  float loss = 0;
  int t = 0;
  for (int epoch = 0; epoch < o.epochs; ++epoch) {
    std::shuffle(order.begin(), order.end(), rng);
    loss = 0;
    const float rate = epochRate(o, epoch);
    for (size_t start = 0; start < order.size(); start += size_t(o.batch)) {
      const size_t end = std::min(order.size(), start + size_t(o.batch));
      for (size_t k = start; k < end; ++k) loss += accumulate(order[k], end - start);
      update(rate, ++t);
    }
    loss /= float(units);
  }
  return loss;
}

}  // namespace

float trainNetwork(const Dataset& data, const TrainOptions& o, velmora::NeuralNetwork3* net) {
  std::mt19937 rng(o.seed);
  Model model(data.inputs, o.hidden, rng);
  const float loss = trainEpochs(
      data.size(), o, rng,
      [&](size_t s, size_t batch) {
        const float out = model.forward(data.sample(s));
        model.backward((out - data.y[s]) / float(batch));
        return crossEntropy(out, data.y[s]);
      },
      [&](float rate, int t) { model.step(rate, o.l2, t); });
  model.write(net);
  return loss;
}

float trainRanked(const std::vector<const Dataset*>& data, const std::vector<size_t>& groups, float rankWeight,
                  const TrainOptions& o, const std::vector<velmora::NeuralNetwork3*>& nets) {
  std::mt19937 rng(o.seed);
  std::vector<Model> models;
  for (size_t m = 0; m < data.size(); ++m) {
    models.emplace_back(data[m]->inputs, o.hidden, rng);
    if (nets[m]->usable()) models.back().read(*nets[m]);
  }
  std::vector<float> outs, logits;
  const float loss = trainEpochs(
      groups.size() - 1, o, rng,
      [&](size_t group, size_t batch) {
        const size_t first = groups[group], count = groups[group + 1] - first;
        const float scale = 1.0f / float(batch * count);
        float loss = 0;
        // Every candidate's product of outputs, as the sum of their logarithms.
        outs.assign(count * models.size(), 0.0f);
        logits.assign(count, 0.0f);
        for (size_t c = 0; c < count; ++c) {
          for (size_t m = 0; m < models.size(); ++m) {
            outs[c * models.size() + m] = models[m].forward(data[m]->sample(first + c));
            logits[c] += std::log(outs[c * models.size() + m]);
          }
        }
        // The candidate of the highest target, and the best-scoring rival
        // (target under a tenth of that), the one a search would wrongly keep.
        size_t truth = 0, rival = count;
        for (size_t c = 1; c < count; ++c) {
          if (data[0]->y[first + c] > data[0]->y[first + truth]) truth = c;
        }
        for (size_t c = 0; c < count; ++c) {
          if (data[0]->y[first + c] < 0.1f * data[0]->y[first + truth] && (rival == count || logits[c] > logits[rival])) {
            rival = c;
          }
        }
        const bool violated = rival < count && logits[truth] - logits[rival] < kRankMargin;
        if (violated) loss += rankWeight * (kRankMargin - (logits[truth] - logits[rival]));
        for (size_t c = 0; c < count; ++c) {
          for (size_t m = 0; m < models.size(); ++m) {
            const float out = outs[c * models.size() + m];
            const float y = data[m]->y[first + c];
            loss += crossEntropy(out, y) / float(count);
            float d2 = (out - y) * scale;
            // The hinge on the difference of the logarithms of the products;
            // d log(out) / d net = 1 - out.
            if (violated && c == truth) d2 -= rankWeight * (1 - out) / float(batch);
            if (violated && c == rival) d2 += rankWeight * (1 - out) / float(batch);
            models[m].forward(data[m]->sample(first + c));
            models[m].backward(d2);
          }
        }
        return loss;
      },
      [&](float rate, int t) {
        for (Model& m : models) m.step(rate, o.l2, t);
      });
  for (size_t m = 0; m < models.size(); ++m) {
    nets[m]->CleanUp();
    models[m].write(nets[m]);
  }
  return loss;
}

float evaluate(velmora::NeuralNetwork3* net, const float* inputs, int count) {
  for (int i = 0; i < count; ++i) net->SetInput(i, inputs[i]);
  net->FeedForward();
  return net->GetOutput(0);
}

float evaluate(velmora::NeuralNetwork3* net, const Dataset& data, size_t index) {
  const unsigned char* x = data.sample(index);
  for (int i = 0; i < data.inputs; ++i) net->SetInput(i, float(x[i]) / 255.0f);
  net->FeedForward();
  return net->GetOutput(0);
}

}  // namespace networks
